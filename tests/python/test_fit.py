"""tofspek.fit and tofspek.fit_files give what tofspek-fit gives: the same
records, value for value, the same pictures and tables."""

import inspect
import re

import numpy as np
import pytest

import tofspek
from conftest import SAMPLES, run_tool, sample_counts, tool_records

# Keyword arguments and the command-line words that mean the same.
OPTION_CASES = [
    ({}, []),
    ({"method": "classic"}, ["--method", "classic"]),
    ({"method": "classic", "grid": (100, 2, 150)}, ["-m", "classic", "-g", "100:2:150"]),
    ({"method": "classic", "background": (1, 50), "fit_end": 900, "grid": (250, 5, 21)},
     ["--method", "classic", "-b", "1:50", "-e", "900", "-g", "250:5:21"]),
    ({"background_shape": "linear", "t0_offset": "free"},
     ["--background-shape", "linear", "--t0-offset", "free"]),
    ({"t0_offset": -1.5, "background": (1, 50)}, ["--t0-offset", "-1.5", "-b", "1:50"]),
    ({"channels": 700, "fit_end": 500}, ["-n", "700", "-e", "500"]),
    ({"time_zero": 1.6e-4, "fit_start": 10, "fit_end": 600},
     ["--time-zero", "1.6e-4", "--fit-start", "10", "-e", "600"]),
    ({"flight_path": 0.31, "chopper_frequency": 210, "dwell_time": 2.4e-6},
     ["-l", "0.31", "-f", "210", "-d", "2.4e-6"]),
    ({"components": 2, "model_choice": True}, ["--components", "2", "--model-choice"]),
    ({"detector_efficiency": "1/v", "opening_time": 5e-6},
     ["--detector-efficiency", "1/v", "--opening-time", "5e-6"]),
    ({"detector_efficiency": 0.1}, ["--detector-efficiency", "0.1"]),
    ({"epithermal": True, "model_choice": True}, ["--epithermal", "--model-choice"]),
    ({"epithermal_shape": (0.05, 0.9, 0.1)}, ["--epithermal-shape", "0.05:0.9:0.1"]),
    # Files the tool cannot fit: a result with the reason, not an exception.
    ({"channels": 5000}, ["-n", "5000"]),
    ({"fit_end": 5000}, ["-e", "5000"]),
    ({"chopper_frequency": 1e-3}, ["-f", "0.001"]),
]


@pytest.mark.parametrize("path", SAMPLES)
@pytest.mark.parametrize("options,words", OPTION_CASES)
def test_fit_gives_the_tools_record(path, options, words):
    result = tofspek.fit(sample_counts(path), name=path, **options)
    assert result.as_dict() == tool_records(*words, path)[0]


def test_fields_are_the_records_keys_in_order(t700):
    path, counts = t700
    result = tofspek.fit(counts, name=path, background_shape="linear", t0_offset="free")
    record = tool_records("--background-shape", "linear", "--t0-offset", "free", path)[0]
    assert list(result.as_dict()) == list(record)
    for key, value in record.items():
        assert getattr(result, key) == value
    assert result.parameter == ["amplitude", "untergrund", "steigung", "temperatur_k",
                                "t0_versatz_kanaele"]
    assert np.array_equal(result.covariance, np.array(record["kovarianz"]))
    assert np.array_equal(result.correlation, np.array(record["korrelation"]))
    assert result.covariance.shape == (5, 5)
    with pytest.raises(AttributeError):
        result.temperature


def test_a_failed_fit_has_the_reason_and_no_arrays(tmp_path):
    counts = np.zeros(1025)
    result = tofspek.fit(counts, name="leer.asc")
    np.savetxt(tmp_path / "leer.asc", counts, fmt="%d")
    assert result.fehler == tool_records(tmp_path / "leer.asc")[0]["fehler"]
    assert result.fehler.startswith("kein Signal")
    assert not result.ok
    assert result.expected_counts is None and result.deviance_residuals is None
    assert result.covariance is None and result._repr_svg_() is None


def test_the_signatures_defaults_are_the_tools(t700):
    path, counts = t700
    for function in (tofspek.fit, tofspek.fit_files):
        shown = {name: parameter.default
                 for name, parameter in inspect.signature(function).parameters.items()
                 if parameter.default is not inspect.Parameter.empty}
        # Passed on as plain values, so that they are typed on the command line.
        typed = {name: (str(value) if isinstance(value, str) else float(value))
                 for name, value in shown.items() if isinstance(value, (str, float))}
        assert set(typed) >= {"flight_path", "chopper_frequency", "dwell_time", "method",
                              "background_shape", "t0_offset"}
        typed.pop("name", None)
        assert tofspek.fit(counts, name=path, **typed).as_dict() == tool_records(path)[0]


# Every term and option of the likelihood model, each alone and the model
# choice, whose result is the chosen model's.
MODEL_OPTIONS = [
    {},
    {"background_shape": "linear", "t0_offset": "free"},
    {"t0_offset": 1.5},
    {"components": 2},
    {"components": 3},
    {"detector_efficiency": 0.1},
    {"detector_efficiency": "1/v", "opening_time": 5e-6},
    {"epithermal_shape": (0.05, 0.9, 0.1)},
    {"epithermal": True},
    {"components": 2, "model_choice": True},
]


@pytest.mark.parametrize("options", MODEL_OPTIONS)
def test_expected_counts_and_residuals_make_the_deviance(t700, options):
    path, counts = t700
    result = tofspek.fit(counts, name=path, **options)
    assert result.ok, result.fehler
    mu = result.expected_counts
    residuals = result.deviance_residuals
    n = counts[result.kanal0 + 1: result.kanal0 + 1 + result.fit_kanaele]
    assert mu.shape == residuals.shape == (result.fit_kanaele,)
    assert np.all(mu > 0)
    assert np.array_equal(np.sign(residuals), np.sign(n - mu))
    assert np.sum(residuals ** 2) == pytest.approx(result.devianz, abs=5e-4)
    # Every scale of the model (amplitudes, background, phi) is fitted: at
    # the minimum the expected counts add up to the counts.
    assert np.sum(mu) == pytest.approx(np.sum(n), rel=1e-5)
    # The background far behind the peak is what the fit says it is, where no
    # other term reaches that far (a cold component, the epithermal tail, the
    # flux's tail that a 1/v detector counts ever more of).
    if not {"components", "epithermal", "epithermal_shape", "detector_efficiency"} & set(options):
        assert mu[-1] == pytest.approx(result.untergrund + (result.steigung or 0.0)
                                       * (len(mu) - 1) / 2, abs=0.01)


def test_classic_has_no_counts_model(t700):
    path, counts = t700
    result = tofspek.fit(counts, name=path, method="classic")
    assert result.ok and result.expected_counts is None and result.deviance_residuals is None
    assert result.covariance is None


@pytest.mark.parametrize("options,words", [
    ({}, []),
    ({"time_axis": True, "t0_offset": "free"}, ["-t", "--t0-offset", "free"]),
    ({"axis": "wavelength", "log": True}, ["--axis", "wavelength", "--log"]),
    ({"method": "classic"}, ["-m", "classic"]),
])
def test_the_picture_is_the_tools(t700, tmp_path, options, words):
    path, counts = t700
    status, _, err = run_tool("-p", tmp_path, *words, path)
    assert status == 0, err
    picture = (tmp_path / "t700.svg").read_text(encoding="utf-8")
    assert tofspek.fit(counts, name=path, **options)._repr_svg_() == picture
    assert tofspek.fit_files([path], **options)[0]._repr_svg_() == picture


@pytest.mark.parametrize("options,words", [({}, []), ({"method": "classic"}, ["-m", "classic"])])
def test_the_tables_are_the_tools(t700, tmp_path, options, words):
    path, counts = t700
    status, _, err = run_tool("-o", tmp_path / "tool", "-p", tmp_path / "tool", *words, path)
    assert status == 0, err
    result = tofspek.fit(counts, name=path, output_dir=tmp_path / "module",
                         plot_dir=tmp_path / "module", **options)
    assert result.ok
    written = sorted(p.name for p in (tmp_path / "tool").iterdir())
    assert sorted(p.name for p in (tmp_path / "module").iterdir()) == written
    for name in written:
        assert (tmp_path / "module" / name).read_bytes() == (tmp_path / "tool" / name).read_bytes()


def test_fit_files_gives_the_tools_records_and_the_arrays_of_fit():
    results = tofspek.fit_files(SAMPLES)
    assert [r.as_dict() for r in results] == tool_records(*SAMPLES)
    for path, result in zip(SAMPLES, results):
        alone = tofspek.fit(sample_counts(path), name=path)
        assert np.array_equal(result.expected_counts, alone.expected_counts)
        assert np.array_equal(result.deviance_residuals, alone.deviance_residuals)


def test_fit_files_reports_what_the_tool_reports(tmp_path):
    missing = str(tmp_path / "fehlt.asc")
    results = tofspek.fit_files([SAMPLES[0], missing], method="classic", report=tmp_path / "b")
    assert [r.as_dict() for r in results] == tool_records("-m", "classic", SAMPLES[0], missing)
    assert results[1].fehler.startswith("Datei existiert nicht oder ist nicht lesbar")
    assert results[1].expected_counts is None and results[1]._repr_svg_() is None
    assert (tmp_path / "b" / "index.html").is_file()
    assert (tmp_path / "b" / "sample.svg").is_file()


def test_files_not_written_are_warned_of(tmp_path):
    blocked = tmp_path / "datei"
    blocked.write_text("")  # a file where the directory should be
    message = re.escape(f"sample.asc: Die Datei {blocked}/sample-spektrum.dat konnte nicht "
                        "angelegt werden")
    with pytest.warns(RuntimeWarning, match=message):
        results = tofspek.fit_files([SAMPLES[0]], output_dir=blocked)
    with pytest.warns(RuntimeWarning, match=message):
        results.append(tofspek.fit(sample_counts(SAMPLES[0]), name="sample.asc",
                                   output_dir=blocked))
    for result in results:
        assert result.ok and result.hinweis == "Ausgabedateien unvollständig"


def test_help_is_the_tools():
    assert tofspek.tool_help() == run_tool("--help")[1]
    assert "flight_path" in tofspek.fit.__doc__ and "chopper_frequency" in tofspek.fit.__doc__
