// %.17g of a double, exact and fast.
#ifndef VELSIFT_CLI_FORMAT_DOUBLE_H
#define VELSIFT_CLI_FORMAT_DOUBLE_H

// Writes v as printf("%.17g", v) does at `out` (room for 24 characters);
// returns the end.
char *formatSeventeenDigits(char *out, double v);

#endif
