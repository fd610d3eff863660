"""What the module's tests share: the samples and the tofspek-fit built
beside the module, run as its users run it."""

import json
import os
import subprocess
from pathlib import Path

import numpy as np
import pytest

EXAMPLES = Path(os.environ["TOFSPEK_EXAMPLES_DIR"])
SAMPLES = [str(EXAMPLES / f"{name}.asc") for name in ("sample", "t200", "t450", "t700")]


def run_tool(*arguments):
    """tofspek-fit with these arguments: (exit status, stdout, stderr)."""
    run = subprocess.run([os.environ["TOFSPEK_FIT"], *map(str, arguments)],
                         capture_output=True, text=True, check=False)
    return run.returncode, run.stdout, run.stderr


def tool_records(*arguments):
    """The records tofspek-fit -F json writes for these arguments."""
    status, out, err = run_tool("-F", "json", *arguments)
    assert status in (0, 1), err
    return json.loads(out)


def sample_counts(path):
    """The numbers of a sample file, channel 0 first, as a scientist loads them."""
    return np.loadtxt(path)


@pytest.fixture(scope="session")
def t700():
    return SAMPLES[3], sample_counts(SAMPLES[3])
