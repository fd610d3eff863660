"""Arrays as scientists hand them over: any numeric type, any strides, a
million channels, read where they lie."""

import tracemalloc

import numpy as np
import pytest

import tofspek
from conftest import SAMPLES, sample_counts


@pytest.mark.parametrize("dtype", [np.float64, np.float32, np.int64, np.int32, np.uint16,
                                   np.longdouble, ">f8", "<i4"])
def test_every_numeric_type_gives_the_same_fit(dtype):
    counts = sample_counts(SAMPLES[1])
    expected = tofspek.fit(counts).as_dict()
    assert tofspek.fit(counts.astype(dtype)).as_dict() == expected
    assert tofspek.fit(counts.astype(dtype).tolist()).as_dict() == expected


def test_strided_and_reversed_views_are_read_as_they_show():
    counts = sample_counts(SAMPLES[2])
    interleaved = np.empty(2 * counts.size)
    interleaved[::2] = counts
    interleaved[1::2] = -1.0  # not counts: must not be read
    expected = tofspek.fit(counts).as_dict()
    assert tofspek.fit(interleaved[::2]).as_dict() == expected
    assert tofspek.fit(counts[::-1].copy()[::-1]).as_dict() == expected


def test_a_million_channels_are_read_in_place():
    sample = sample_counts(SAMPLES[0])
    counts = np.full(1_000_001, 40.0)
    counts[: sample.size] = sample
    expected = tofspek.fit(sample, fit_end=900).as_dict()
    tracemalloc.start()
    try:
        result = tofspek.fit(counts, fit_end=900)
        _, peak = tracemalloc.get_traced_memory()
    finally:
        tracemalloc.stop()
    # numpy reports its buffers to tracemalloc: a copy of the 8 MB would show.
    assert peak < counts.nbytes / 8
    assert result.kanaele == 1_000_000
    record = result.as_dict()
    record["kanaele"] = expected["kanaele"]
    assert record == expected


def test_a_million_channel_fault_is_found_at_the_end():
    counts = np.full(1_000_001, 40.0)
    counts[-1] = 0.5
    with pytest.raises(ValueError, match="Kanal 1000000 enthält 0.5, keine ganze Zahl"):
        tofspek.fit(counts)
