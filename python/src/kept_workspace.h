// A workspace each thread keeps between calls for small signals: making one
// per call touches fresh pages, which for a signal of some thousands of
// samples cost as much as the sifting itself.
#ifndef VELSIFT_PYTHON_KEPT_WORKSPACE_H
#define VELSIFT_PYTHON_KEPT_WORKSPACE_H

#include <velsift/velsift.h>

// The calling thread's workspace for N samples with room for end knots
// (it serves every end condition), kept when it is at most
// kKeptWorkspaceBytes; NULL for a larger one, or when memory ran out:
// runSift then makes its own. The thread's last one is released when the
// thread ends.
EmdWorkspace *keptWorkspace(int n);

constexpr long long kKeptWorkspaceBytes = 4LL << 20;

#endif
