/*
 * Opens the path once and judges the opened descriptor by type and size, so the checks describe
 * the very file that was opened.
 */
#include "sensor/config_file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool IsReadableConfigFile(const char* pszPath, std::string& problem) {
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = open(pszPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    struct stat info {};
    const bool bStated = fstat(fd, &info) == 0;
    // Saved before close, which may overwrite errno.
    const int nStatError = errno;
    close(fd);
    if (!bStated) {
        problem = std::strerror(nStatError);
        return false;
    }
    // Opening a folder read-only succeeds, so the type has to be tested here.
    if (!S_ISREG(info.st_mode)) {
        problem = S_ISDIR(info.st_mode) ? "a folder, not a file" : "not a regular file";
        return false;
    }
    // The limit itself passes: 1048576 bytes are accepted, 1048577 refused.
    if (static_cast<unsigned long long>(info.st_size) > kMaxConfigFileBytes) {
        problem = std::to_string(info.st_size) + " bytes, more than the " +
                  std::to_string(kMaxConfigFileBytes) + " a configuration may have";
        return false;
    }
    return true;
}
