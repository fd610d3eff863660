"""What tofspek.fit refuses, and how: ValueError with a message that names
the fault; for the options the very message tofspek-fit gives."""

import numpy as np
import pytest

import tofspek
from conftest import run_tool, tool_records


def counts_with(channel, value, dtype=float):
    counts = np.full(1025, 40, dtype=dtype)
    counts[channel] = value
    return counts


# Spectra that are no spectrum: (counts, method, what the message says).
BAD_COUNTS = [
    (np.ones((2, 512)), "poisson", "counts muss eindimensional sein, eine Zahl je Kanal "
                                   "(Form: (2, 512))"),
    (np.ones((1025, 1)), "classic", "eindimensional"),
    (np.array(7.0), "poisson", "eindimensional"),
    (np.array([]), "poisson", "counts ist leer"),
    ([], "classic", "counts ist leer"),
    (counts_with(100, -1), "poisson", "Kanal 100 enthält -1, einen negativen Wert; die "
                                      "Likelihood-Methode braucht Zählwerte"),
    (counts_with(0, -3, np.int64), "poisson", "Kanal 0 enthält -3, einen negativen Wert"),
    (counts_with(7, 2.5), "poisson", "Kanal 7 enthält 2.5, keine ganze Zahl"),
    (counts_with(7, 1e-30), "poisson", "Kanal 7 enthält 1e-30, keine ganze Zahl"),
    (counts_with(1024, np.nan), "poisson", "Kanal 1024 enthält +NAN, keine endliche Zahl"),
    (counts_with(3, np.nan), "classic", "Kanal 3 enthält +NAN, keine endliche Zahl"),
    (counts_with(3, -np.inf), "classic", "Kanal 3 enthält -INF, keine endliche Zahl"),
    # Finite in double precision, but not as the single-precision count the fit reads.
    (counts_with(3, 1e300), "classic", "Kanal 3 enthält 1e+300, keine endliche Zahl"),
    (np.array(["40", "41"]), "classic", "counts muss reelle Zahlen enthalten"),
    ([40, None, 41], "classic", "counts muss reelle Zahlen enthalten"),
    (np.ones(1025, dtype=bool), "poisson", "counts muss reelle Zahlen enthalten"),
    (np.ones(1025, dtype=complex), "classic", "counts muss reelle Zahlen enthalten"),
]


@pytest.mark.parametrize("counts,method,message", BAD_COUNTS)
def test_counts_that_are_no_spectrum(counts, method, message):
    with pytest.raises(ValueError) as refusal:
        tofspek.fit(counts, method=method)
    assert message in str(refusal.value)


def test_scaled_numbers_are_for_the_classic_method():
    counts = np.loadtxt(__import__("conftest").SAMPLES[0]) * 0.5
    with pytest.raises(ValueError, match="keine ganze Zahl"):
        tofspek.fit(counts)
    assert tofspek.fit(counts, method="classic").ok


# Options of the wrong type: (keyword arguments, what the message says).
WRONG_TYPES = [
    ({"flight_path": "0.3"}, "Ungültiger Typ für flight_path: str »'0.3'« (erwartet: eine Zahl)"),
    ({"flight_path": True}, "Ungültiger Typ für flight_path: bool"),
    ({"dwell_time": None}, None),  # None: the default, not a fault
    ({"channels": 700.0}, "Ungültiger Typ für channels: float »700.0« (erwartet: eine ganze Zahl)"),
    ({"fit_end": "900"}, "Ungültiger Typ für fit_end: str"),
    ({"method": 1}, "Ungültiger Typ für method: int »1« (erwartet: ein Wort)"),
    ({"background": "1:50"}, "Ungültiger Typ für background: str »'1:50'« (erwartet: (VON, BIS))"),
    ({"background": (1, 50, 3)}, "Ungültiger Typ für background: tuple"),
    ({"background": (1.0, 50)}, "Ungültiger Typ für background: float »1.0« (erwartet: eine "
                                "ganze Zahl)"),
    ({"grid": (250, 5)}, "Ungültiger Typ für grid: tuple »(250, 5)« (erwartet: (BEGINN, "
                         "SCHRITT, ANZAHL))"),
    ({"grid": (250, 5, 20.5)}, "Ungültiger Typ für grid: float"),
    ({"t0_offset": [1]}, "Ungültiger Typ für t0_offset: list"),
    ({"components": 2.0}, "Ungültiger Typ für components: float"),
    ({"detector_efficiency": [0.5]}, "Ungültiger Typ für detector_efficiency: list"),
    ({"model_choice": "ja"}, "Ungültiger Typ für model_choice: str"),
    ({"epithermal": 1}, "Ungültiger Typ für epithermal: int"),
    ({"epithermal_shape": "0.05:0.9:0.1"}, "Ungültiger Typ für epithermal_shape: str »'0.05:0.9:"
                                           "0.1'« (erwartet: (ALPHA, L1, L2))"),
    ({"epithermal_shape": (0.05, 0.9)}, "Ungültiger Typ für epithermal_shape: tuple"),
    ({"time_axis": 1}, "Ungültiger Typ für time_axis: int »1« (erwartet: True oder False)"),
    ({"plot_dir": 3}, "Ungültiger Typ für plot_dir: int »3« (erwartet: ein Pfad als str oder "
                      "os.PathLike)"),
    ({"output_dir": b"tabellen"}, "Ungültiger Typ für output_dir: bytes"),
    ({"name": 3}, "Ungültiger Typ für name: int"),
]


@pytest.mark.parametrize("options,message", WRONG_TYPES)
def test_options_of_the_wrong_type(options, message):
    counts = np.loadtxt(__import__("conftest").SAMPLES[0])
    if message is None:
        assert tofspek.fit(counts, **options).ok
        return
    with pytest.raises(ValueError) as refusal:
        tofspek.fit(counts, **options)
    assert str(refusal.value).startswith(message)


# Options tofspek-fit refuses: (keyword arguments, the same on its command line).
TOOL_REFUSALS = [
    ({"flight_path": -1}, ["--flight-path", "-1.0"]),
    ({"flight_path": float("nan")}, ["--flight-path", "nan"]),
    ({"chopper_frequency": 0}, ["--chopper-frequency", "0.0"]),
    ({"dwell_time": float("inf")}, ["--dwell-time", "inf"]),
    ({"channels": 0}, ["--channels", "0"]),
    ({"fit_end": -5}, ["--fit-end", "-5"]),
    ({"background": (50, 1)}, ["--background", "50:1"]),
    ({"background": (-1, 5)}, ["--background", "-1:5"]),
    ({"grid": (0, 5, 10)}, ["--grid", "0.0:5.0:10"]),
    ({"grid": (250, 5, 0)}, ["--grid", "250.0:5.0:0"]),
    ({"method": "bayes"}, ["--method", "bayes"]),
    ({"method": "-h"}, ["--method=-h"]),
    ({"background_shape": "quadratic"}, ["--background-shape", "quadratic"]),
    ({"t0_offset": 25}, ["--t0-offset", "25.0"]),
    ({"t0_offset": "frei"}, ["--t0-offset", "frei"]),
    ({"method": "classic", "t0_offset": "free"}, ["--method", "classic", "--t0-offset", "free"]),
    ({"method": "classic", "background_shape": "flat"},
     ["--method", "classic", "--background-shape", "flat"]),
    ({"plot_dir": ""}, ["--plot-dir", ""]),
    ({"components": 4}, ["--components", "4"]),
    ({"detector_efficiency": 0}, ["--detector-efficiency", "0.0"]),
    ({"detector_efficiency": "1/E"}, ["--detector-efficiency", "1/E"]),
    ({"opening_time": -1e-6}, ["--opening-time", "-1e-06"]),
    ({"opening_time": 1}, ["--opening-time", "1.0"]),
    ({"epithermal_shape": (2, 0.9, 0.1)}, ["--epithermal-shape", "2.0:0.9:0.1"]),
    ({"method": "classic", "epithermal": True}, ["--method", "classic", "--epithermal"]),
]


@pytest.mark.parametrize("options,words", TOOL_REFUSALS)
def test_the_tools_refusals(options, words):
    status, _, err = run_tool(*words, "x.asc")
    assert status == 2
    counts = np.loadtxt(__import__("conftest").SAMPLES[0])
    with pytest.raises(ValueError) as refusal:
        tofspek.fit(counts, **options)
    assert str(refusal.value) == err.splitlines()[0]
    with pytest.raises(ValueError) as refusal:
        tofspek.fit_files(["x.asc"], **options)
    assert str(refusal.value) == err.splitlines()[0]


def test_fit_files_refusals():
    with pytest.raises(ValueError, match="^Ungültiger Typ für paths: int »3«"):
        tofspek.fit_files(3)
    with pytest.raises(ValueError, match="^tofspek-fit: Keine Datei angegeben.$"):
        tofspek.fit_files([])
    with pytest.raises(ValueError, match="Ungültiger Wert für --jobs: »0«"):
        tofspek.fit_files(["x.asc"], jobs=0)
    with pytest.raises(ValueError, match="ergäben dieselben Ausgabedateien"):
        tofspek.fit_files(["a/x.asc", "b/x.asc"], plot_dir="bilder")


def test_an_opening_longer_than_the_spectrum():
    counts = np.loadtxt(__import__("conftest").SAMPLES[0])
    with pytest.raises(ValueError, match="^opening_time: die Öffnungszeit des Choppers 0.003 s "
                                         "ist länger als die Dauer des Spektrums"):
        tofspek.fit(counts, opening_time=0.003)


def test_the_bounds_of_the_help_are_taken():
    path = __import__("conftest").SAMPLES[0]
    status, _, err = run_tool("--epithermal-shape", "0:1:0.02", path)
    assert status in (0, 1), err
    result = tofspek.fit(np.loadtxt(path), epithermal_shape=(0.0, 1.0, 0.02))
    assert result.fehler == tool_records("--epithermal-shape", "0:1:0.02", path)[0]["fehler"]


@pytest.mark.parametrize("name", ["", "abc/", ".", "..", "a/..", "a\0b"])
def test_names_that_make_no_file_name(name):
    counts = np.loadtxt(__import__("conftest").SAMPLES[0])
    with pytest.raises(ValueError, match=f"^Ungültiger Wert für name: »"):
        tofspek.fit(counts, name=name, output_dir="nie")


def test_masked_channels_are_refused_not_fitted():
    counts = np.loadtxt(__import__("conftest").SAMPLES[0])
    spiked = np.ma.masked_array(counts.copy(), mask=np.zeros(counts.shape, dtype=bool))
    spiked[300] = 5000
    spiked[300] = np.ma.masked
    with pytest.raises(ValueError, match="counts ist ein maskiertes Array mit 1 maskierten Werten"):
        tofspek.fit(spiked)
    unmasked = np.ma.masked_array(counts, mask=False)
    assert tofspek.fit(unmasked).as_dict() == tofspek.fit(counts).as_dict()
