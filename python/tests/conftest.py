import os
import subprocess

import numpy as np
import pytest
import soundfile


@pytest.fixture(scope="session")
def cli():
    """Runs the command line built beside the module; its output files are the tests' reference."""
    path = os.environ.get("TAMBOREL_CLI")
    if not path or not os.access(path, os.X_OK):
        pytest.fail("TAMBOREL_CLI must name the built tamborel-cli (ctest sets it)")

    def run(*words):
        done = subprocess.run([path, *map(str, words)], capture_output=True, text=True)
        assert done.returncode == 0, done.stderr
        return done.stderr

    return run


def loop(rate, seconds, channels, seed):
    """Noise under a beat, so that every kind has something to move; channels differ."""
    rng = np.random.default_rng(seed)
    t = np.arange(int(rate * seconds)) / rate
    beat = 0.3 + 0.7 * (np.sin(2 * np.pi * 2 * t) > 0)
    columns = [beat * rng.uniform(-0.8, 0.8, t.size) * (1 - 0.3 * ch) for ch in range(channels)]
    return np.stack(columns, axis=1)


@pytest.fixture(scope="session")
def sounds(tmp_path_factory):
    """The test sounds as arrays and as the files the command line reads: int16 and float32, mono and
    stereo, at 16000 Hz."""
    folder = tmp_path_factory.mktemp("sounds")
    made = {}
    for channels in (1, 2):
        floats = loop(16000, 1.5, channels, seed=channels).astype(np.float32)
        for name, samples, subtype in (("int16", np.round(floats * 32767).astype(np.int16), "PCM_16"),
                                       ("float32", floats, "FLOAT")):
            path = folder / ("%s-%d.wav" % (name, channels))
            soundfile.write(path, samples, 16000, subtype=subtype)
            made[name, channels] = (samples[:, 0] if channels == 1 else samples, path)
    return made
