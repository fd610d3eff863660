"""What a user meets at the edges of the module: file names as the system
spells them, numbers in half precision, and Ctrl-C during a long batch."""

import os
import pathlib
import shutil
import signal
import threading

import numpy as np
import pytest

import tofspek
from conftest import SAMPLES, sample_counts


def test_paths_as_str_bytes_and_path_like_with_names_that_are_no_utf8(tmp_path):
    raw = os.fsencode(tmp_path) + b"/M\xe4rz.asc"
    shutil.copyfile(SAMPLES[3], raw)
    expected = tofspek.fit_files(SAMPLES[3])[0]
    for path in (raw, os.fsdecode(raw), pathlib.Path(os.fsdecode(raw)), [raw]):
        result = tofspek.fit_files(path)[0]
        assert result.ok, result.fehler
        assert result.datei.endswith("/M\\xE4rz.asc")
        assert result.temperatur_k == expected.temperatur_k
        assert np.array_equal(result.expected_counts, expected.expected_counts)


def test_half_precision_reads_as_its_values():
    counts = sample_counts(SAMPLES[0]).astype(np.float16)
    assert tofspek.fit(counts).as_dict() == tofspek.fit(counts.astype(np.float32)).as_dict()


def interrupt_soon():
    timer = threading.Timer(1.0, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    return timer


def test_ctrl_c_stops_a_batch_and_raises(tmp_path):
    files = []
    for i in range(300):
        files.append(tmp_path / f"f{i}.asc")
        shutil.copyfile(SAMPLES[i % 4], files[-1])
    tables = tmp_path / "tabellen"
    timer = interrupt_soon()
    with pytest.raises(KeyboardInterrupt):
        tofspek.fit_files(files, jobs=1, components=2, output_dir=tables)
    timer.join()
    # Stopped long before the last file: at most a few were fitted.
    assert len(list(tables.glob("*-modell.dat"))) < len(files) // 2


def test_ctrl_c_stops_a_fit_and_raises():
    # A million channels of three components: far longer than a second.
    counts = np.tile(sample_counts(SAMPLES[2])[1:], 1000)
    counts = np.concatenate(([0.0], counts))
    timer = interrupt_soon()
    with pytest.raises(KeyboardInterrupt):
        tofspek.fit(counts, components=3, model_choice=True)
    timer.join()
    assert tofspek.fit(sample_counts(SAMPLES[0])).ok  # the module works on
