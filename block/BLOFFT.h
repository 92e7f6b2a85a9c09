#pragma once

// The pieces of the Fourier transforms behind Block::FFT and Block::InverseFFT, visible for tests and
// benchmarks. The twiddle tables are process-wide and used from one thread at a time.

// M with 2^M == N; a size that is not a power of two ends the process ("(1 << M) == N").
int Log2(int N);

// pCos[i] = cos(2*pi*i/m), pSin[i] = -sin(2*pi*i/m) for i < m, by repeated rotation.
void FillTables(int m, double* pSin, double* pCos);

void BitReverse(int n, double* re, double* im);

// In-place complex transform of n = 2^M points scaled by 1/sqrt(n): e^(-j...) forward, e^(+j...) inverse.
// The tables are those of FillTables(n, ...).
void ComplexFFT(int M, int n, bool bInverse, double* re, double* im, const double* pSin,
                const double* pCos);

// Turns the n-point transform of x[2t] + j*x[2t+1] into the first half of the 2n-point real spectrum
// (bin 0 without its Nyquist partner). The tables are those of FillTables(n, ...).
void SplitSpectrum(int n, const double* pSin, const double* pCos, double* re, double* im);

// Frees the tables; the next transform builds them again.
void FreeTables();

// How many times the tables have been built in this process, so tests can tell reuse from rebuild.
int TableBuildCount();
