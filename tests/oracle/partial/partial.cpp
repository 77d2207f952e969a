// A library that has the first OCI entry point and none of the others.
#include "oracle/oci_api.h"

extern "C" sword OCIEnvNlsCreate(OCIEnv** envp, ub4, void*, void* (*)(void*, std::size_t),
                                 void* (*)(void*, void*, std::size_t), void (*)(void*, void*), std::size_t, void**, ub2,
                                 ub2)
{
    if (envp) *envp = nullptr;
    return -1;
}
