/*
 * Caches one workspace per thread, reused while N stays the same and replaced when it changes.
 */
#include "python/src/kept_workspace.h"

namespace {

struct Kept {
    EmdWorkspace *workspace = nullptr;
    int n = 0;
    ~Kept() { freeWorkspace(workspace); }
};

}  // namespace

EmdWorkspace *keptWorkspace(int n)
{
    static thread_local Kept kept;
    if (kept.workspace != nullptr && kept.n == n) return kept.workspace;
    freeWorkspace(kept.workspace);
    // Clears the pointer just released, so that an early return below leaves nothing to be
    // released twice.
    kept = Kept();
    const long long bytes = workspaceBytes(n, 1);
    if (bytes < 0 || bytes > kKeptWorkspaceBytes) return nullptr;
    EmdWorkspace *made = nullptr;
    if (createWorkspace(&made, n, 1) != 1) return nullptr;
    kept.workspace = made;
    kept.n = n;
    return made;
}
