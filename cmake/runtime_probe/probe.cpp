// SPDX-License-Identifier: MIT
// Loads, stores and arithmetic: what any sanitizer instruments.
int probe(int* values, int count) {
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += values[i] * count;
        values[i] = sum;
    }
    return sum;
}
