#include "cli/memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "cli/csv_writer.h"

namespace {

// The first line of `path` as a limit in bytes: a whole number, or "max"
// (cgroup v2's no limit). UINT64_MAX when there is no such file or no number.
uint64_t readLimit(const std::string &path)
{
    std::ifstream in(path);
    std::string text;
    if (!in || !std::getline(in, text) || text.empty() || text == "max") return UINT64_MAX;
    if (text[0] < '0' || text[0] > '9') return UINT64_MAX;
    errno = 0;
    char *end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return UINT64_MAX;
    return (uint64_t)value;
}

// The lowest limit in `file` of the group `group` (a path beginning with '/')
// under `root` and of every group above it: a parent's limit binds its
// children too. A group path that does not exist under the root (a container
// shows its own group as the root) is skipped.
uint64_t lowestLimitUp(const std::string &root, std::string group, const std::string &file)
{
    uint64_t lowest = UINT64_MAX;
    for (;;) {
        while (group.size() > 1 && group.back() == '/') group.pop_back();
        const std::string dir = (group == "/") ? root : root + group;
        const uint64_t limit = readLimit(dir + "/" + file);
        if (limit < lowest) lowest = limit;
        if (group.size() <= 1) break;
        const size_t slash = group.rfind('/');
        group = (slash == 0 || slash == std::string::npos) ? "/" : group.substr(0, slash);
    }
    return lowest;
}

}  // namespace

uint64_t saturatedAdd(uint64_t a, uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

uint64_t saturatedProduct(uint64_t a, uint64_t b)
{
    return (a != 0 && b > UINT64_MAX / a) ? UINT64_MAX : a * b;
}

uint64_t cgroupMemoryLimit(const std::string &procCgroupFile, const std::string &cgroupRoot)
{
    std::ifstream in(procCgroupFile);
    std::string line;
    uint64_t lowest = UINT64_MAX;
    // Lines of "id:controllers:path"; v2's unified hierarchy is "0::path",
    // v1's memory controller has "memory" among its controllers.
    while (std::getline(in, line)) {
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string group = line.substr(second + 1);
        if (group.empty() || group[0] != '/') continue;
        uint64_t limit = UINT64_MAX;
        if (controllers.empty()) {
            limit = lowestLimitUp(cgroupRoot, group, "memory.max");
        } else {
            std::istringstream names(controllers);
            std::string name;
            while (std::getline(names, name, ',')) {
                if (name == "memory") {
                    limit = lowestLimitUp(cgroupRoot + "/memory", group, "memory.limit_in_bytes");
                }
            }
        }
        if (limit < lowest) lowest = limit;
    }
    return lowest;
}

uint64_t memoryAvailable()
{
    uint64_t limit = UINT64_MAX;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) limit = (uint64_t)pages * (uint64_t)pageSize;
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit rl;
        if (::getrlimit(resource, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY &&
            (uint64_t)rl.rlim_cur < limit) {
            limit = (uint64_t)rl.rlim_cur;
        }
    }
    const uint64_t group = cgroupMemoryLimit("/proc/self/cgroup", "/sys/fs/cgroup");
    return group < limit ? group : limit;
}

uint64_t toolMemoryNeeded(size_t n, size_t signalCapacity, size_t numColumns, bool csv)
{
    const uint64_t kDouble = sizeof(double);
    uint64_t bytes = saturatedProduct(signalCapacity, kDouble);
    bytes = saturatedAdd(bytes, saturatedProduct(saturatedProduct(n, numColumns), kDouble));
    bytes = saturatedAdd(bytes, saturatedProduct(numColumns, sizeof(double *)));
    if (csv) bytes = saturatedAdd(bytes, csvWriterBytes(numColumns, n));
    return bytes;
}
