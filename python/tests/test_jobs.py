"""The command line's other jobs from Python: create, envelopes, presets, the writer."""

import inspect
import json

import numpy as np
import pytest
import soundfile

import tamborel


def env_points(path):
    """An envelope file's values (a 32-byte header, then doubles)."""
    return np.fromfile(path, dtype="<f8", offset=32)


@pytest.mark.parametrize("settings, words", [
    (dict(duration=0.5, seed=3), []),
    (dict(duration=0.25, freq=0, seed=4, rate=8000, bits="float"), ["--freq", 0, "--rate", 8000, "--bits", "float"]),
    (dict(duration=0.25, band=0, seed=5, bits=24), ["--band", 0, "--bits", 24]),
])
def test_create_is_the_command_lines(cli, tmp_path, settings, words):
    expected, written = tmp_path / "cli.wav", tmp_path / "module.wav"
    cli("create", "-o", expected, "--duration", settings["duration"], "--seed", settings["seed"], *words)
    sound = tamborel.create(**settings)
    assert sound.ndim == 1
    tamborel.write(written, sound, settings.get("rate", 44100), bits=settings.get("bits", 16))
    assert written.read_bytes() == expected.read_bytes()


def test_envelope_from_sound_is_the_command_lines(cli, sounds, tmp_path):
    samples, source = sounds["int16", 2]
    cli("envelope", "-o", tmp_path / "loop.env", "--from-sound", source, "--bpm", 120, "--channel", "right")
    points = tamborel.envelope_from_sound(samples, 16000, bpm=120, channel="right")
    assert points.shape == (370,) and np.array_equal(points, env_points(tmp_path / "loop.env"))


def test_shapes_and_their_envelopes(cli, tmp_path):
    assert tamborel.shapes() == ["flat", "test", "sine", "triangle", "saw-up", "saw-down", "square", "pulse",
                                 "decay"]
    cli("envelope", "-o", tmp_path / "pulse.env", "--shape", "pulse")
    assert np.array_equal(tamborel.envelope("pulse"), env_points(tmp_path / "pulse.env"))


@pytest.mark.parametrize("call, message", [
    (lambda s: tamborel.envelope_from_sound(s, 16000), "needs period or bpm"),
    (lambda s: tamborel.envelope_from_sound(s, 16000, period=10), "the sound is shorter than one period"),
    (lambda s: tamborel.envelope_from_sound(s, 16000, period=0.01), "fewer samples than the envelope's 369 points"),
    (lambda s: tamborel.envelope_from_sound(s * 0, 16000, period=0.5), "the sound is silent"),
    (lambda s: tamborel.envelope_from_sound(s, 16000, period=0.5, channel="3"), "is neither left nor right"),
    (lambda s: tamborel.create(duration=0), "duration"),
    (lambda s: tamborel.create(rate=2000000), "rate: 2000000 is not a whole number from 1 to 1000000"),
    (lambda s: tamborel.envelope("no-such-shape.env"), "Can not import no-such-shape.env"),
])
def test_refusals_of_the_other_jobs(sounds, call, message):
    with pytest.raises(ValueError, match=message):
        call(sounds["float32", 1][0])


def test_write_preset_is_the_command_lines(cli, sounds, tmp_path):
    _, source = sounds["int16", 1]
    cli("rhythm", source, "-o", tmp_path / "out.wav", "--kind", "frequency", "--bpm", 100, "--note", "1/8t",
        "--shape", "sine", "--seed", 5, "--bits", 24, "--write-preset", tmp_path / "cli.json")
    tamborel.write_preset(tmp_path / "module.json",
                          dict(kind="frequency", bpm=100, note="1/8t", shape="sine", seed=5, bits=24, threads=2))
    assert (tmp_path / "module.json").read_bytes() == (tmp_path / "cli.json").read_bytes()
    settings = tamborel.read_preset(tmp_path / "cli.json")
    assert settings["kind"] == "Frequency" and settings["seed"] == 5 and len(settings["envelope"]) == 370


def test_the_keywords_defaults_are_the_command_lines(tmp_path):
    (tmp_path / "empty.json").write_text("{}")
    defaults = tamborel.read_preset(tmp_path / "empty.json")
    signature = inspect.signature(tamborel.rhythm).parameters
    shown = {key: signature[key].default for key in defaults if signature[key].default is not None}
    assert {"kind", "max_delay_ms", "mod_freq", "channel", "passes", "bits", "normalize", "dither"} <= set(shown)
    for key, value in shown.items():
        assert value == defaults[key], key


@pytest.mark.parametrize("text, error, message", [
    (None, OSError, "Can not load .*missing.json: No such file or directory"),
    ("{", ValueError, "preset .*: not JSON, parse error"),
    ('{"kind": "Amplitude", "kind": "Detonation"}', ValueError, '"kind" is given twice'),
])
def test_bad_presets(tmp_path, text, error, message):
    path = tmp_path / "missing.json"
    if text is not None:
        path.write_text(text)
    with pytest.raises(error, match=message):
        tamborel.read_preset(path)


def test_files_that_cannot_be_made_leave_the_old_one(tmp_path):
    with pytest.raises(OSError, match="Can not create .*/no/such/folder/x.wav"):
        tamborel.write(tmp_path / "no/such/folder/x.wav", np.zeros(10, np.float32), 8000)
    with pytest.raises(OSError, match="Can not create"):
        tamborel.write_preset(tmp_path / "no/such/p.json", {})
    kept = tmp_path / "kept.wav"
    kept.write_bytes(b"old")
    with pytest.raises(ValueError, match="NaN or infinity"):
        tamborel.write(kept, np.full(10, np.nan, np.float32), 8000)
    assert kept.read_bytes() == b"old"


def test_write_at_the_samples_level(tmp_path):
    with pytest.warns(UserWarning, match="2 samples clipped"):
        tamborel.write(tmp_path / "x.wav", np.array([0.5, -2.0, 1.0, 0.25], np.float32), 8000)
    read, _ = soundfile.read(tmp_path / "x.wav", dtype="int16")
    assert read.tolist() == [16384, -32768, 32767, 8192]
    steps = np.array([[-32768, 5], [32767, -1]], np.int16)
    tamborel.write(tmp_path / "steps.flac", steps, 8000)
    assert np.array_equal(soundfile.read(tmp_path / "steps.flac", dtype="int16")[0], steps)
