// SPDX-License-Identifier: MIT
// Files of statements (named.conf and the like): --at reads the one list that
// a path names, --paths lists every list. The reading is the library's.
#ifndef DNSARRAY_TOOLS_STATEMENTFILE_H
#define DNSARRAY_TOOLS_STATEMENTFILE_H

#include <string>

#include "Input.h"
#include "Options.h"
#include "Output.h"

namespace tool {

// Reads one input as a statement file into the writer: with --paths every
// list's place and path, else the values of the list that --at names (and,
// for --check, the findings of the whole file). Gives false when the writer
// needs no more.
bool readStatementFile(const Options& options, const Source& source, Writer& writer);

}  // namespace tool

#endif
