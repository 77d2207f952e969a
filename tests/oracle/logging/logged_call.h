#pragma once

// One call that the logging client library passed on to the stand-in, as it
// records it. Shared by the library and the tests that read its record.
extern "C" {
struct SirolLoggedCall {
    const char* name;    // the entry point
    int rc;              // what it returned
    const void* handle;  // the statement, service context or session it acted on
    const void* err;     // the error handle it was given (for OCIErrorGet: the handle read)
    unsigned mode;       // the mode or flags argument
    int query;           // OCIStmtExecute: 1 when the statement is a query
};
}
