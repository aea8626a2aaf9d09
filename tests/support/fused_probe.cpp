// A multiply-add that GCC fuses into one instruction when allowed to contract
// (on AArch64, and on x86-64 with FMA or AVX-512F), and leaves as a multiply
// and an add with -ffp-contract=off.
double multiplyAdd(double a, double b, double c)
{
    return a * b + c;
}
