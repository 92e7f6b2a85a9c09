#pragma once

// The number of times operator new has run in this test program (AllocationCount.cpp replaces it).
long long AllocationCount();
