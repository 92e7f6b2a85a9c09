"""The timing rounds of bench/compare-python: python_vs_cli.py CLI WORK_DIR RUNS."""

import statistics
import subprocess
import sys
import time

import numpy as np
import soundfile

import tamborel

cli, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
mono, rate = soundfile.read(work + "/mono.wav", dtype="int16")
stereo = np.stack([mono, mono[::-1]], axis=1).astype(np.float32) / 32768
soundfile.write(work + "/stereo.wav", stereo, rate, subtype="FLOAT")


def refused(samples):
    try:
        tamborel.rhythm(samples, rate, seed=1, period=1e-7)
    except ValueError:
        pass


def file_to_file(path, dtype):
    samples, sr = soundfile.read(path, dtype=dtype)
    tamborel.write(work + "/py.wav", tamborel.rhythm(samples, sr, seed=1), sr)


for name, samples, dtype in (("mono", mono, "int16"), ("stereo", stereo, "float32")):
    path = work + "/" + name + ".wav"
    result = tamborel.rhythm(samples, rate, seed=1)
    jobs = {
        "tamborel-cli rhythm (file to file)":
            lambda: subprocess.run([cli, "rhythm", path, "-o", work + "/cli.wav", "--seed", "1"], check=True),
        "tamborel.rhythm (array to array)": lambda: tamborel.rhythm(samples, rate, seed=1),
        "soundfile.read + tamborel.rhythm + tamborel.write": lambda: file_to_file(path, dtype),
        # The pass refuses this period at once, after the samples are copied in: the copy in alone.
        "tamborel.rhythm refused at once (the copy in)": lambda: refused(samples),
        "numpy's copy of the result (as large as the copy out)": lambda: result.copy(),
    }
    times = {label: [] for label in jobs}
    for _ in range(runs):
        for label, job in jobs.items():
            start = time.perf_counter()
            job()
            times[label].append(time.perf_counter() - start)
    same = open(work + "/py.wav", "rb").read() == open(work + "/cli.wav", "rb").read()
    print("%s, %d frames, %s: the module's file is the command line's: %s" % (name, len(samples), dtype, same))
    for label, values in times.items():
        print("  %-52s %8.0f ms" % (label, statistics.median(values) * 1000))
