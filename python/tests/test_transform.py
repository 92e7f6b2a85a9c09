"""Rhythm as a transform of augmentation pipelines: probability, seeds kept, results made again."""

import numpy as np
import pytest

import tamborel

SOUND = (np.random.default_rng(3).uniform(-0.5, 0.5, (8000, 2))).astype(np.float32)


def test_a_kept_seed_makes_the_result_again():
    transform = tamborel.Rhythm(p=1.0, rng=np.random.default_rng(0), kind="Detonation", period=0.1)
    first = transform(SOUND, 16000)
    seed = transform.last_seed
    assert isinstance(seed, int) and 0 <= seed < 2**32
    assert np.array_equal(first, tamborel.rhythm(SOUND, 16000, seed=seed, **transform.settings))
    transform(SOUND, 16000)
    assert transform.last_seed != seed  # each application draws its own


def test_the_probability_decides_and_leaves_the_sound_alone():
    transform = tamborel.Rhythm(p=0.5, rng=np.random.default_rng(1))
    applied = 0
    for _ in range(40):
        result = transform(SOUND, 16000)
        if transform.last_seed is None:
            assert result is SOUND
        else:
            applied += 1
    assert 5 < applied < 35
    assert tamborel.Rhythm(p=0)(SOUND, 16000) is SOUND


def test_numpys_global_seed_repeats_the_draws():
    transform = tamborel.Rhythm(p=1)
    np.random.seed(42)
    first = transform(SOUND, 16000), transform.last_seed
    np.random.seed(42)
    second = transform(SOUND, 16000), transform.last_seed
    assert first[1] == second[1] and np.array_equal(first[0], second[0])


def test_a_fixed_seed_is_the_one_used():
    transform = tamborel.Rhythm(p=1, seed=77, bits="float")
    assert np.array_equal(transform(SOUND, 16000), tamborel.rhythm(SOUND, 16000, seed=77, bits="float"))
    assert transform.last_seed == 77


@pytest.mark.parametrize("p", [-0.1, 1.5])
def test_a_probability_outside_0_to_1(p):
    with pytest.raises(ValueError, match="is not a probability"):
        tamborel.Rhythm(p=p)


def test_settings_are_checked_when_made():
    with pytest.raises(ValueError, match='"kind" should be'):
        tamborel.Rhythm(kind="nope")
