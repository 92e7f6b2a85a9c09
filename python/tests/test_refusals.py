"""Bad settings and bad arrays: Python exceptions with the command line's messages, never a crash."""

import threading

import numpy as np
import pytest

import tamborel

MONO = np.sin(np.arange(8000) * 0.05).astype(np.float32) * 0.5


@pytest.mark.parametrize("settings, message", [
    (dict(kind="Wobble"), '"kind" should be one of "Amplitude"'),
    (dict(period=0), '"period" should be a number of seconds above 0'),
    (dict(period=1e39), '"period" should be a number of seconds above 0 within the single-precision range'),
    (dict(max_delay_ms=float("nan")), '"max_delay_ms" should be a number within the single-precision range'),
    (dict(time_dev_pct="10"), '"time_dev_pct" should be a number'),
    (dict(passes=0), '"passes" should be a whole number from 1 to 1000000'),
    (dict(passes=2.5), '"passes" should be a whole number'),
    (dict(seed=2**32), '"seed" should be a whole number from 0 to 4294967295'),
    (dict(seed=2**80), '"seed" should be a whole number from 0 to 4294967295'),
    (dict(seed=-1), '"seed" should be'),
    (dict(channel="middle"), '"channel" should be left, right, all, each or a channel number'),
    (dict(bits=12), '"bits" should be 16, 24, 32 or "float"'),
    (dict(normalize="loud"), '"normalize" should be "peak" or "off"'),
    (dict(dither=1), '"dither" should be true or false'),
    (dict(envelope=[0.5] * 3), '"envelope" should be a list of 370 numbers'),
    (dict(tamborel_preset=2), '"tamborel_preset" should be 1'),
    (dict(bpm=0), "Wrong BPM value."),
    (dict(bpm=120, period=1), "bpm and period exclude each other"),
    (dict(note="1/8"), "note needs bpm"),
    (dict(bpm=120, note="1/5"), "note: '1/5' is not 1, 1/2, 1/4, 1/8, 1/16 or 1/32"),
    (dict(shape="blob"), "shape: unknown shape 'blob'"),
    (dict(envelope="sine", shape="flat"), "envelope and shape exclude each other"),
    (dict(envelope="/no/such.env"), "Can not import /no/such.env (no block file"),
    (dict(threads=0), "threads: 0 is not a whole number from 1 to 256"),
    (dict(format="mp4"), '--format: unknown format "mp4"'),
    (dict(format="flac", bits=32), "--bits: flac holds 16 or 24 bits"),
    (dict(period=1e-7), "Wrong period value."),
])
def test_bad_settings_are_value_errors(settings, message):
    with pytest.raises(ValueError) as raised:
        tamborel.rhythm(MONO, 16000, **settings)
    assert message in str(raised.value)


def test_a_preset_key_unknown_to_the_command_line():
    with pytest.raises(ValueError, match='"speed" is not a setting'):
        tamborel.Rhythm(p=1, speed=2)


@pytest.mark.parametrize("samples, message", [
    ([0.1, 0.2], "not list"),
    (np.zeros(100, np.int32), "int16, float32 or float64 is needed, not int32"),
    (np.zeros(100, bool), "not bool"),
    (np.zeros((10, 2, 2), np.float32), "not 3-D"),
])
def test_arrays_of_the_wrong_kind_are_type_errors(samples, message):
    with pytest.raises(TypeError, match=message):
        tamborel.rhythm(samples, 16000)


def huge_view():
    """More frames than a pass counts, without the memory: one sample seen 2^31 times."""
    return np.lib.stride_tricks.as_strided(np.zeros(1, np.float32), shape=(2**31,), strides=(0,))


@pytest.mark.parametrize("samples, rate, message", [
    (np.zeros(0, np.float32), 16000, "no sound data"),
    (np.zeros((100, 0), np.float32), 16000, "no sound data"),
    (np.zeros((2, 5000), np.float32), 16000, "5000 channels, more than a sound file holds"),
    (huge_view(), 16000, "more than 2147483647 frames"),
    (MONO, 0, "rate: 0 is not a whole number from 1"),
    (np.where(np.arange(8000) % 50 == 9, np.nan, MONO).astype(np.float32), 16000, "the result is not finite"),
    (np.full(8000, np.inf), 16000, "the result is not finite"),
])
def test_sounds_the_pass_cannot_take(samples, rate, message):
    with pytest.raises(ValueError, match=message):
        tamborel.rhythm(samples, rate, seed=1)


def test_a_channel_the_sound_lacks():
    with pytest.raises(ValueError, match="the sound has 2 channels, no channel 3"):
        tamborel.rhythm(np.stack([MONO, MONO], axis=1), 16000, channel="3")


def test_silence_is_told_and_kept():
    with pytest.warns(UserWarning, match="Pass 1: the result is all zeros; the sound is left as it was."):
        result = tamborel.rhythm(np.zeros(8000, np.float32), 16000, seed=1)
    assert not result.any()


def test_passes_in_python_threads_take_turns_and_give_the_same():
    alone = [tamborel.rhythm(MONO, 16000, seed=s, kind="Frequency") for s in range(4)]
    together = [None] * 4

    def run(s):
        together[s] = tamborel.rhythm(MONO, 16000, seed=s, kind="Frequency")

    threads = [threading.Thread(target=run, args=(s,)) for s in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(np.array_equal(a, b) for a, b in zip(alone, together))
