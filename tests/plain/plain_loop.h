// The plain loop: the decomposition as one findExtrema, two buildEnvelope
// calls and one mean update per pass, each over the whole signal
// (plain_steps.h). Built into the tests only; the library's runEmd must give
// exactly the same bits, whatever arrangement its passes use.
#ifndef VELSIFT_TEST_PLAIN_LOOP_H
#define VELSIFT_TEST_PLAIN_LOOP_H

#include <stdint.h>

#include <velsift/velsift.h>

// Same arguments, results and workspace effects (upper and lower) as runEmd,
// and typeSpline 4 as well: pchip, as runSift's fixed rule takes it.
int plainRunEmd(int32_t callGuard, int toModifyBC, int typeSpline, int numIMF, int numIteration,
                int autoIMF, int signalLength, double *signal, int *columnsWritten,
                double **imfColumns, EmdWorkspace *workspace);

#endif
