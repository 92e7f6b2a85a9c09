"""The module's result, written as the command line writes it, is the command line's file byte for byte."""

import struct

import numpy as np
import pytest
import soundfile

import tamborel

KINDS = ["Amplitude", "Detonation", "Amp+Det", "Distortion", "Frequency", "Amp+Freq"]


def without_write_time(data):
    """A WAV file's bytes with the second it was written blanked: libsndfile's PEAK chunk of a float file
    holds it, so two writers of the same samples differ there when a second passes between them."""
    data = bytearray(data)
    at = 12
    while data[:4] == b"RIFF" and at + 8 <= len(data):
        name, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if name == b"PEAK":
            data[at + 12:at + 16] = bytes(4)
        at += 8 + size + (size & 1)
    return bytes(data)


def same_as_cli(cli, tmp_path, samples, source, settings, suffix=".wav"):
    """Runs the settings through a preset on the command line and as keywords in the module; returns the
    module's result after checking the two files."""
    preset = tmp_path / "run.json"
    tamborel.write_preset(preset, settings)
    expected, written = tmp_path / ("cli" + suffix), tmp_path / ("module" + suffix)
    cli("rhythm", source, "-o", expected, "--preset", preset, "--threads", 3)
    result = tamborel.rhythm(samples, 16000, **tamborel.read_preset(preset))
    bits = settings.get("bits", 16)
    tamborel.write(written, result, 16000, bits=bits)
    assert without_write_time(written.read_bytes()) == without_write_time(expected.read_bytes())
    return result


@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("sound", [("int16", 1), ("float32", 1), ("int16", 2), ("float32", 2)])
def test_every_kind_mono_and_stereo(cli, sounds, tmp_path, kind, sound):
    samples, source = sounds[sound]
    settings = dict(kind=kind, period=0.25, seed=11, mod_freq=300, mod_band=80)
    result = same_as_cli(cli, tmp_path, samples, source, settings)
    # What soundfile reads from the command line's file is the array the module gave.
    read, _ = soundfile.read(tmp_path / "cli.wav", dtype="float32", always_2d=samples.ndim == 2)
    assert np.array_equal(read, result)
    assert result.dtype == np.float32 and result.shape == samples.shape


@pytest.mark.parametrize("sound, settings, suffix", [
    (("int16", 1), dict(bits="float"), ".wav"),
    (("int16", 1), dict(bits=24, passes=3), ".wav"),
    (("float32", 2), dict(bits=32), ".wav"),
    (("float32", 2), dict(normalize="off", bits="float", max_delay_ms=30), ".wav"),
    (("int16", 1), dict(normalize="off"), ".wav"),
    (("float32", 2), dict(channel="each", dither=True), ".wav"),
    (("int16", 2), dict(channel="right", passes=2), ".wav"),
    (("float32", 2), dict(channel="2", kind="Frequency"), ".wav"),
    (("int16", 1), dict(bpm=150, note="1/8t", shape="saw-down", time_dev_pct=40), ".wav"),
    (("float32", 1), dict(envelope="decay", magn_dev_pct=0, time_dev_pct=0), ".wav"),
    (("int16", 1), dict(format="flac"), ".flac"),
])
def test_settings_and_outputs(cli, sounds, tmp_path, sound, settings, suffix):
    samples, source = sounds[sound]
    settings = dict(settings, seed=5)
    result = same_as_cli(cli, tmp_path, samples, source, settings, suffix)
    if settings.get("bits") == 32:
        assert result.dtype == np.float64  # float32 holds 24 bits, not 32


def test_thread_count_changes_nothing(sounds):
    samples, _ = sounds["float32", 2]
    results = [tamborel.rhythm(samples, 16000, seed=9, kind="Amp+Freq", threads=n) for n in (1, 2, 7)]
    assert all(np.array_equal(results[0], r) for r in results[1:])


def test_memory_layout_changes_nothing(sounds):
    samples, _ = sounds["float32", 2]
    channels_first = np.ascontiguousarray(samples.T)
    for layout in (np.asfortranarray(samples), channels_first.T, np.repeat(samples, 2, axis=0)[::2]):
        assert np.array_equal(tamborel.rhythm(layout, 16000, seed=2), tamborel.rhythm(samples, 16000, seed=2))
