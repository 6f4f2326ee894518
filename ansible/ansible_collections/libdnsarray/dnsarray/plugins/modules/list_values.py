# -*- coding: utf-8 -*-
# SPDX-License-Identifier: MIT
# Copyright (c) 2027 the libdnsarray authors.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: list_values
short_description: Keep values in, or out of, a brace-and-semicolon list of a configuration file
version_added: 0.5.0
description:
  - Makes sure that each of I(values) is in (C(state=present)) or not in (C(state=absent)) one
    list of a file (or each list that a I(pattern) selects), such as
    C(allow-query { 192.0.2.0/24; localhost; };) of C(named.conf), and leaves every other byte
    of the file as it was, its other statements, comments, tabs and CRLF line ends among them.
  - A value already there is not added again, and a run that finds nothing to do changes
    nothing, so the task is idempotent.
  - The file is replaced whole or not at all, keeping its owner, group, mode and extended
    attributes (an ACL among them); a symbolic link is followed and stays.
  - An edit that the file's reading puts in doubt (a file read by the wrong rules, a nested or
    unbalanced brace) fails and writes nothing, naming the place as FILE:LINE:COL.
  - Runs on the managed host, over the Python module C(dnsarray) there (Debian's
    C(python3-dnsarray)).
options:
  path:
    description: The file to edit. It must exist.
    type: path
    required: true
    aliases: [dest, name]
  at:
    description:
      - The path of the list in a file of statements, such as C(named.conf), made of the words of
        the statements around the list, as C(dnsarray --paths) prints them, for example
        C(options allow-query) or C(zone example.com allow-transfer).
      - Without it the whole file is one list, such as C({ 192.0.2.1; 192.0.2.2; }), read with
        comments (C(#), C(//), C(/* */)) and every white-space byte dropped.
    type: str
  pattern:
    description:
      - Instead of I(at), a pattern of such paths in a file of statements, where a bare C(*)
        stands for any one word and a bare C(**) for any run of words, such as
        C(zone * also-notify) or C(** allow-transfer); every list it selects is edited alike.
      - A pattern that selects no list fails, as a path that names none does.
      - Every list it selects is edited in one replacement of the file, all or nothing.
    type: str
    version_added: 0.5.0
  includes:
    description:
      - Follow the file's C(include "file";) statements as C(dnsarray) does, each list edited in
        the file that holds it and every file of the run replaced together or none.
      - Relative names resolve against I(root); a file outside it is not followed, and a file
        missing or an include cycle fails the task with nothing written.
    type: bool
    default: false
    version_added: 0.5.0
  root:
    description: With I(includes), the folder that relative include names resolve against and
      that no followed file may leave; by default the folder of I(path).
    type: path
    version_added: 0.5.0
  values:
    description: The values to keep in, or out of, the list, each written as it stands in the file.
    type: list
    elements: str
    required: true
  state:
    description:
      - C(present) adds each value not already in the list, after the last value, indented like
        it; C(absent) removes every value equal to one of I(values), with its line when it
        stood alone on it.
    type: str
    choices: [present, absent]
    default: present
  ignore_case:
    description: Compare ASCII letters without case, as DNS names compare.
    type: bool
    default: false
  unique:
    description: Also keep only the first of equal values already in the list.
    type: bool
    default: false
  backup:
    description:
      - Keep a copy of the file as it was, under a name with a time stamp, when the task changes
        it.
    type: bool
    default: false
requirements:
  - The Python module C(dnsarray) on the managed host (Debian's C(python3-dnsarray)).
notes:
  - Supports check mode and diff mode; the diff is the unified diff that C(diff -u) prints.
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
author:
  - The libdnsarray authors
"""

EXAMPLES = r"""
- name: Let the office query the resolver
  libdnsarray.dnsarray.list_values:
    path: /etc/bind/named.conf.options
    at: options allow-query
    values:
      - 192.0.2.0/24
      - localhost

- name: No more transfers to the old secondary
  libdnsarray.dnsarray.list_values:
    path: /etc/bind/named.conf.local
    at: zone example.com allow-transfer
    values: [198.51.100.53]
    state: absent
    backup: true

- name: Every zone notifies the new secondary
  libdnsarray.dnsarray.list_values:
    path: /etc/bind/named.conf.local
    pattern: zone * also-notify
    values: [203.0.113.53]

- name: Every zone, in whichever included file it is, notifies the new secondary
  libdnsarray.dnsarray.list_values:
    path: /etc/bind/named.conf
    pattern: zone ** also-notify
    includes: true
    root: /etc/bind
    values: [203.0.113.53]

- name: A file that is one list, with comments
  libdnsarray.dnsarray.list_values:
    path: /etc/bind/trusted.acl
    values: [203.0.113.7]
"""

RETURN = r"""
diff:
  description: The change as a unified diff, in diff mode; empty when nothing changed.
  returned: diff mode
  type: dict
  sample: {prepared: "--- named.conf\n+++ named.conf\n@@ -1 +1 @@\n-x { a; };\n+x { a; b; };\n"}
backup_file:
  description: The copy of the file as it was, where I(backup) asked for one and the file changed.
  returned: changed and backup
  type: str
  sample: /etc/bind/named.conf.options.12345.2027-01-04@21:00:00~
backup_files:
  description: With I(includes), the copies of the other files that the task changed, as I(backup) keeps them.
  returned: changed, backup and includes, when an included file changed
  type: list
  elements: str
  sample: [/etc/bind/zones.conf.12345.2027-01-04@21:00:00~]
finding:
  description: Where the file's reading put the edit in doubt, when the task failed for it.
  returned: failure on a misread file
  type: dict
  sample: {kind: nested_brace, line: 3, column: 17, message: "a '{' inside braces: nested blocks are read as one list"}
"""

import traceback

from ansible.module_utils.basic import AnsibleModule, missing_required_lib

try:
    import dnsarray
except ImportError:
    dnsarray = None
    IMPORT_ERROR = traceback.format_exc()


def main():
    module = AnsibleModule(
        argument_spec=dict(
            path=dict(type="path", required=True, aliases=["dest", "name"]),
            at=dict(type="str"),
            pattern=dict(type="str"),
            values=dict(type="list", elements="str", required=True),
            state=dict(type="str", choices=["present", "absent"], default="present"),
            ignore_case=dict(type="bool", default=False),
            unique=dict(type="bool", default=False),
            backup=dict(type="bool", default=False),
            includes=dict(type="bool", default=False),
            root=dict(type="path"),
        ),
        mutually_exclusive=[("at", "pattern")],
        supports_check_mode=True,
    )
    if dnsarray is None:
        module.fail_json(msg=missing_required_lib("dnsarray (python3-dnsarray)"), exception=IMPORT_ERROR)

    path = module.params["path"]
    values = module.params["values"]
    edit = dict(unique=module.params["unique"], ignore_case=module.params["ignore_case"])
    if module.params["state"] == "present":
        edit.update(add=values, add_if_absent=True)
    else:
        edit.update(remove=values)

    result = dict(changed=False, path=path)
    if module.params["includes"] or module.params["root"] is not None:
        if module.params["at"] is None and module.params["pattern"] is None:
            module.fail_json(msg="includes and root are for a file of statements: they need at or pattern")
        edit.update(includes=module.params["includes"], root=module.params["root"])

    def nothing_written():
        return "nothing written"

    try:
        pattern = module.params["pattern"]
        if pattern is None:
            at = module.params["at"]
        else:
            # One edit of every list the pattern selects, in one replacement.
            found = dnsarray.list_paths(
                path, pattern=pattern, includes=module.params["includes"], root=module.params["root"]
            )
            if not found:
                module.fail_json(msg="%s: `%s` selects no list; nothing written" % (path, pattern), **result)
            at = [pattern]
        # The dry run reads and checks the files as the edit would, and
        # writes nothing.
        diff = dnsarray.edit_file(path, at=at, dry_run=True, **edit)
        if diff and not module.check_mode:
            if module.params["backup"]:
                # Each file that the edit changes, as the diff names them.
                changed = [line[4:] for line in diff.splitlines() if line.startswith("+++ ")]
                if path in changed:
                    result["backup_file"] = module.backup_local(path)
                others = [module.backup_local(name) for name in changed if name != path]
                if others:
                    result["backup_files"] = others
            dnsarray.edit_file(path, at=at, **edit)
    except dnsarray.EditError as error:
        finding = error.finding
        if finding is None:
            module.fail_json(msg="%s; %s" % (error, nothing_written()), **result)
        result["finding"] = dict(
            kind=finding.kind, line=finding.line, column=finding.column, message=finding.message
        )
        hint = "" if module.params["at"] or module.params["pattern"] else " (a file of statements needs 'at')"
        module.fail_json(
            msg="%s:%d:%d: %s: the reading puts the edit in doubt%s; %s"
            % (path, finding.line, finding.column, finding.message, hint, nothing_written()),
            **result
        )
    except dnsarray.PathError as error:
        module.fail_json(msg="%s; %s" % (error, nothing_written()), **result)
    except (OSError, ValueError) as error:
        module.fail_json(msg="%s: %s" % (path, error), **result)
    except ImportError as error:  # a library that the module loads at its first edit
        module.fail_json(msg=str(error), exception=traceback.format_exc(), **result)

    result["changed"] = bool(diff)
    if module._diff:
        result["diff"] = dict(prepared=diff)
    result["msg"] = ("list changed" if diff else "list as wanted") + (
        " (check mode)" if module.check_mode and diff else ""
    )
    module.exit_json(**result)


if __name__ == "__main__":
    main()
