// SPDX-License-Identifier: ISC
// adagifer-check's check of one data file: count, findings, report.
#pragma once

// Checks the file at path, printing its summary and its warnings (only the
// warnings with quiet; only its table's rows with table, each beginning
// with the path where withpath is set): 0 when it has no warning that
// counts, 1 when it has, 2 when it cannot be read or changes meanwhile,
// with a message on standard error.
int check(const char *path, bool table, bool quiet, bool withpath);
