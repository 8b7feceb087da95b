"""Times numpy's solve of the system host_solve.c builds: best of `reps`."""
import sys
import time

import numpy as np

n = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
reps = int(sys.argv[2]) if len(sys.argv) > 2 else 10
i = np.arange(n).reshape(n, 1)
j = np.arange(n).reshape(1, n)
a = ((i * 7919 + j * 104729) % 1000) / 1000 + n * np.eye(n)
b = np.ones(n)
best = 1e30
for _ in range(reps):
    t0 = time.perf_counter()
    np.linalg.solve(a, b)
    best = min(best, time.perf_counter() - t0)
print(f"{best:.6f}")
