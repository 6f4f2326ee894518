// SPDX-License-Identifier: MIT
// The command's usage line and --help, as printed.
#ifndef DNSARRAY_TOOLS_HELP_H
#define DNSARRAY_TOOLS_HELP_H

namespace tool {

extern const char kUsage[];
extern const char kHelp[];

}  // namespace tool

#endif
