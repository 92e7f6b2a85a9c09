"""Tamborel's humanised rhythm over numpy arrays, with the bytes of ``tamborel-cli rhythm``.

Samples are numpy arrays as soundfile reads them: 1-D (mono) or 2-D (frames x channels), int16 in 16-bit
steps or float32/float64 with full scale at 1.0. Every function raises ValueError with the command line's
message for a setting it would refuse, TypeError for an array of the wrong kind and OSError for a file
that cannot be read or made; the command line's notes (a silent pass, clipped samples) are warnings.
"""

import os

import numpy as np

from . import _tamborel

__all__ = ["rhythm", "Rhythm", "create", "envelope", "envelope_from_sound", "shapes", "read_preset",
           "write_preset", "write"]


def _array(samples):
    if not isinstance(samples, np.ndarray):
        raise TypeError("samples: a numpy array of int16, float32 or float64 is needed, not "
                        + type(samples).__name__)
    return samples


def _given(**keywords):
    return {key: value for key, value in keywords.items() if value is not None}


def rhythm(samples, rate, *, tamborel_preset=None, kind="Amp+Det", period=None, bpm=None, note=None,
           max_delay_ms=100, time_dev_pct=10, magn_dev_pct=10, envelope=None, shape=None, mod_freq=100,
           mod_band=40, channel="all", passes=1, seed=None, threads=None, bits=16, normalize="peak",
           dither=False, format=None):
    """The rhythm pass over the samples, as ``tamborel-cli rhythm IN -o OUT.wav`` makes it of them.

    The keywords are the preset's keys (``rhythm(x, sr, **read_preset("p.json"))`` runs a preset) and
    the command line's options: ``period`` in seconds (default 1), or ``bpm`` with ``note`` ("1/4" unless
    given: "1", "1/2" ... "1/32", with "t" or "." after it); ``envelope`` 370 numbers (the last the seam),
    a shape's name or an ``.env`` file, or ``shape`` a name of ``shapes()``; ``channel`` "all", "each",
    "left", "right" or a number from 1 as a string; ``seed`` 0 to 4294967295 (None: a fresh one);
    ``threads`` 1 to 256 (None: every core; the result is the same for any count); ``bits``, ``normalize``
    and ``dither`` how the result is made, as for the file the command line writes; ``format`` the
    container that file would have ("wav" unless given), which decides, as ``-o`` does, whether a 16-bit
    mono sound takes the window's pass.

    Returns the samples the command line writes, with full scale at 1.0: float32 (float64 for
    ``bits=32``, whose steps float32 does not hold), 1-D for 1-D samples, frames x channels otherwise. With
    ``normalize="off"`` they keep the input's level. The GIL is released during the pass.
    """
    settings = _given(tamborel_preset=tamborel_preset, kind=kind, period=period, bpm=bpm, note=note,
                      max_delay_ms=max_delay_ms, time_dev_pct=time_dev_pct, magn_dev_pct=magn_dev_pct,
                      envelope=envelope, shape=shape, mod_freq=mod_freq, mod_band=mod_band, channel=channel,
                      passes=passes, seed=seed, threads=threads, bits=bits, normalize=normalize,
                      dither=dither, format=format)
    return _tamborel.rhythm(_array(samples), rate, settings)


class Rhythm:
    """The rhythm as a transform of augmentation pipelines: ``Rhythm(p=0.5, **settings)(samples,
    sample_rate)`` applies ``rhythm`` with probability p, else gives the samples back as they are.

    Each application takes a seed drawn from numpy's generator (``rng``, a ``numpy.random.Generator``;
    None: numpy's global one, which ``numpy.random.seed`` repeats), unless ``seed`` fixes it, and keeps it
    in ``last_seed`` (None when the rhythm was not applied), so that ``rhythm(samples, sample_rate,
    seed=t.last_seed, **t.settings)`` makes the result again. The settings are those of ``rhythm`` and are
    checked here.
    """

    def __init__(self, p=0.5, *, seed=None, rng=None, **settings):
        if not 0 <= p <= 1:
            raise ValueError("p: %r is not a probability from 0 to 1" % (p,))
        self.p = p
        self.seed = seed
        self.rng = rng
        self.settings = settings
        self.last_seed = None
        _tamborel.check_settings(_given(seed=seed, **settings))

    def __call__(self, samples, sample_rate):
        draws = self.rng if self.rng is not None else np.random
        applied = draws.random() < self.p
        self.last_seed = None
        if not applied:
            return samples
        if self.seed is not None:
            seed = self.seed
        elif self.rng is not None:
            seed = int(self.rng.integers(0, 2**32))
        else:
            seed = int(np.random.randint(0, 2**32, dtype=np.int64))
        result = rhythm(samples, sample_rate, seed=seed, **self.settings)
        self.last_seed = seed
        return result

    def __repr__(self):
        return "Rhythm(p=%r, %s)" % (self.p, ", ".join("%s=%r" % item for item in self.settings.items()))


def create(duration=10, freq=1000, band=400, *, seed=None, rate=44100, bits=16):
    """A source sound as ``tamborel-cli create`` makes it, mono at full scale: band-pass noise, white
    noise (``freq=0``) or a sine (``band=0``); float32 (float64 for ``bits=32``) with full scale at 1.0."""
    return _tamborel.create(duration, freq, band, seed, rate, bits)


def envelope(source):
    """The 370 points (the last the seam) of a shape's name or an ``.env`` file, as ``tamborel-cli
    envelope --shape`` or ``--from`` writes them."""
    return _tamborel.envelope(source)


def envelope_from_sound(samples, rate, *, period=None, bpm=None, note=None, channel=None):
    """The rhythm of a loop as 370 points, as ``tamborel-cli envelope --from-sound``: the mean absolute
    sample in 369 bins of each whole period, averaged over the periods, highest point 1, seam 0.5.
    ``channel`` "left" (default) or "right" of a two-channel sound."""
    return _tamborel.envelope_from_sound(_array(samples), rate, period, bpm, note, channel)


def shapes():
    """The names of the built-in envelope shapes."""
    return _tamborel.shapes()


def read_preset(path):
    """A preset file's settings over the defaults, a dict whose keys ``rhythm`` takes."""
    return _tamborel.read_preset(os.fspath(path))


def write_preset(path, settings):
    """Writes ``settings`` (the keywords of ``rhythm``) as a preset file, as ``--write-preset`` does: bpm
    becomes the period, a shape or an envelope file its 370 points; the seed only when one is given."""
    _tamborel.write_preset(os.fspath(path), _given(**settings))


def write(path, samples, rate, *, bits=16, format=None):
    """Writes samples as the command line writes its results: the format from the extension (.wav .flac
    .aiff .aif .ogg .opus .caf .au) or ``format``, ``bits`` 16, 24, 32 or "float", the samples at their
    own level (float full scale 1.0, int16 as 16-bit steps), truncated to the depth. A file that cannot be
    made leaves an existing one as it was."""
    _tamborel.write(os.fspath(path), _array(samples), rate, bits, format)
