// LSP's libraries keep what their first plug-in set up for the rest of the
// process and never free it. Unloaded with the plug-in, that would show as
// a leak of no library left to name: a test that loads an LSP plug-in keeps
// its libraries loaded, as a host that goes on using LSP does.
#pragma once

#include <dlfcn.h>
#include <link.h>
#include <string>

inline void keepLspLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const std::string path = info->dlpi_name ? info->dlpi_name : "";
            if (path.find("/lsp-plugins/") != std::string::npos)
                dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
