/*
 * Writes the whole fault report to standard error in one buffer, flushes it, then aborts.
 */
#include "shell/fault.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qa {

void fault(std::string_view message, std::source_location where) {
    // The default text stays in the report if the thread's name cannot be read.
    char name[32] = "<unnamed>";
    pthread_getname_np(pthread_self(), name, sizeof name);
    std::string report = "thread '" + std::string(name) + "' faulted at " + where.file_name() + ":" +
                         std::to_string(where.line()) + ":\n" + std::string(message) + "\n";
    std::fwrite(report.data(), 1, report.size(), stderr);
    std::fflush(stderr);
    std::abort();
}

}  // namespace qa
