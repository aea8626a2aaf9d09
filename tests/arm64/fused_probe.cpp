// A multiply-add that GCC fuses into one AArch64 instruction when allowed to
// contract, and leaves as a multiply and an add with -ffp-contract=off.
double multiplyAdd(double a, double b, double c)
{
    return a * b + c;
}
