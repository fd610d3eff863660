"""Die Temperatur thermischer Neutronen aus Flugzeitspektren, mit den Fits von
tofspek-fit für Zählwerte, die schon im Speicher liegen.

    import numpy as np
    import tofspek

    counts = np.loadtxt("examples/t700.asc")   # Kanal 0 zuerst, ein Wert je Kanal
    ergebnis = tofspek.fit(counts)
    print(f"T = {ergebnis.temperatur_k} ± {ergebnis.sigma_oben_k} K")
    ergebnis                                   # im Notebook: das Bild des Fits

fit() fittet ein Spektrum, fit_files() Dateien wie tofspek-fit selbst, mehrere
zugleich. Beide rufen die Funktionen von tofspek-fit auf: dieselben Vorgaben,
dieselben Ablehnungen (ValueError mit der Meldung des Programms), dieselben
Zahlen. Ein Ergebnis trägt die Felder eines Datensatzes von tofspek-fit
-F json mit denselben Namen und Werten; ein Spektrum, das sich nicht fitten
lässt, gibt ein Ergebnis mit dem Grund im Feld fehler.
"""

import collections.abc
import copy
import json
import numbers
import operator
import os
import warnings
from typing import Any, Iterable, Sequence

import numpy as np

from . import _tofspek

__all__ = ["fit", "fit_files", "tool_help", "FitResult"]

PathLike = str | os.PathLike[str]
FilePath = str | bytes | os.PathLike[str] | os.PathLike[bytes]


# ---------------------------------------------------------------------------
# Keyword arguments as tofspek-fit's command-line words

class _ShownReal(float):
    """A default shown in the signature but never passed on: the tool's own
    default applies, and an option that only one method takes is not typed."""


class _ShownWord(str):
    """A default word shown in the signature but never passed on."""


def _shown(value: Any) -> Any:
    return _ShownWord(value) if isinstance(value, str) else _ShownReal(value)


def _not_given(value: Any) -> bool:
    return value is None or isinstance(value, (_ShownReal, _ShownWord))


def _wrong_type(name: str, value: Any, expected: str) -> ValueError:
    return ValueError(
        f"Ungültiger Typ für {name}: {type(value).__name__} »{value!r}« (erwartet: {expected})")


def _real_text(name: str, value: Any) -> str:
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise _wrong_type(name, value, "eine Zahl")
    return repr(float(value))


def _integer_text(name: str, value: Any) -> str:
    if isinstance(value, bool):
        raise _wrong_type(name, value, "eine ganze Zahl")
    try:
        return str(operator.index(value))
    except TypeError:
        raise _wrong_type(name, value, "eine ganze Zahl") from None


def _word_text(name: str, value: Any) -> str:
    if not isinstance(value, str):
        raise _wrong_type(name, value, "ein Wort")
    return value


def _word_or_real_text(name: str, value: Any) -> str:
    # The tool judges any word: "free" for t0_offset, "1/v" for
    # detector_efficiency are the ones it takes.
    return value if isinstance(value, str) else _real_text(name, value)


def _parts_text(name: str, value: Any, kinds: Sequence[Any], expected: str) -> str:
    if isinstance(value, (str, bytes)) or not isinstance(value, Sequence) \
            or len(value) != len(kinds):
        raise _wrong_type(name, value, expected)
    return ":".join(kind(name, part) for kind, part in zip(kinds, value))


def _range_text(name: str, value: Any) -> str:
    return _parts_text(name, value, (_integer_text, _integer_text), "(VON, BIS)")


def _grid_text(name: str, value: Any) -> str:
    return _parts_text(name, value, (_real_text, _real_text, _integer_text),
                       "(BEGINN, SCHRITT, ANZAHL)")


def _shape_text(name: str, value: Any) -> str:
    return _parts_text(name, value, (_real_text, _real_text, _real_text),
                       "(ALPHA, L1, L2)")


def _path_text(name: str, value: Any) -> str:
    path = os.fspath(value) if isinstance(value, (str, os.PathLike)) else None
    if not isinstance(path, str):
        raise _wrong_type(name, value, "ein Pfad als str oder os.PathLike")
    return path


def _file_bytes(name: str, value: Any) -> bytes:
    # As the system names the file: bytes, so that a name that is no UTF-8
    # (from os.listdir on bytes, or decoded with surrogateescape) reaches
    # the tool as it stands.
    if not isinstance(value, (str, bytes, os.PathLike)):
        raise _wrong_type(name, value, "ein Pfad als str, bytes oder os.PathLike")
    return os.fsencode(value)


def _spectrum_name(name: Any) -> str:
    # Its last part becomes the stem of the output files, as a file's does:
    # NAME-modell.dat, NAME.svg.
    if not isinstance(name, str):
        raise _wrong_type("name", name, "ein Text")
    if name.rpartition("/")[2] in ("", ".", "..") or "\0" in name:
        raise ValueError(f"Ungültiger Wert für name: »{name}« (erwartet: ein Name, dessen Teil "
                         "nach dem letzten / die Ausgabedateien benennt: nicht leer, nicht . "
                         "oder ..)")
    return name


def _counts_array(counts: Any) -> np.ndarray:
    if isinstance(counts, np.ma.MaskedArray):
        masked = int(np.ma.count_masked(counts))
        if masked > 0:
            raise ValueError(
                f"counts ist ein maskiertes Array mit {masked} maskierten Werten; die Maske "
                "lässt sich nicht fitten, ohne Kanäle zu verschieben: die Kanäle mit fit_start "
                "und fit_end ausschließen oder counts.filled(…) übergeben")
        counts = counts.data
    spectrum = np.asarray(counts)
    if not spectrum.dtype.isnative:
        spectrum = spectrum.astype(spectrum.dtype.newbyteorder("="))
    # Half precision has no C++ type to read it as; single precision holds
    # every half exactly, at the price of one copy.
    if spectrum.dtype == np.float16:
        spectrum = spectrum.astype(np.float32)
    return spectrum


def _flag(name: str, value: Any) -> None:
    if not isinstance(value, bool):
        raise _wrong_type(name, value, "True oder False")


# Each keyword argument: the long option of tofspek-fit and how its value is
# written there.
_OPTIONS = {
    "channels": ("--channels", _integer_text),
    "flight_path": ("--flight-path", _real_text),
    "chopper_frequency": ("--chopper-frequency", _real_text),
    "dwell_time": ("--dwell-time", _real_text),
    "method": ("--method", _word_text),
    "background_shape": ("--background-shape", _word_text),
    "t0_offset": ("--t0-offset", _word_or_real_text),
    "components": ("--components", _integer_text),
    "detector_efficiency": ("--detector-efficiency", _word_or_real_text),
    "opening_time": ("--opening-time", _real_text),
    "epithermal": ("--epithermal", _flag),
    "epithermal_shape": ("--epithermal-shape", _shape_text),
    "model_choice": ("--model-choice", _flag),
    "time_zero": ("--time-zero", _real_text),
    "background": ("--background", _range_text),
    "fit_start": ("--fit-start", _integer_text),
    "fit_end": ("--fit-end", _integer_text),
    "grid": ("--grid", _grid_text),
    "output_dir": ("--output-dir", _path_text),
    "plot_dir": ("--plot-dir", _path_text),
    "report": ("--report", _path_text),
    "time_axis": ("--time-axis", _flag),
    "axis": ("--axis", _word_text),
    "log": ("--log", _flag),
    "jobs": ("--jobs", _integer_text),
}

# The options that make tofspek-fit write files.
_WRITING = ("output_dir", "plot_dir", "report")


def _words(given: dict[str, Any], writing: bool = True) -> list[str]:
    """The command-line words of the keyword arguments the caller gave, each
    as --option=value, so that a value beginning with "-" stays a value;
    with writing False without the options that write files."""
    words = []
    for name, value in given.items():
        option, text = _OPTIONS[name]
        if text is _flag:
            _flag(name, value)
            if value:
                words.append(option)
        elif not _not_given(value) and (writing or name not in _WRITING):
            value_text = text(name, value)
            # The parser would take the word after "--option=" as its value.
            words += [option, ""] if value_text == "" else [f"{option}={value_text}"]
    return words


def _make_directories(given: dict[str, Any]) -> None:
    # As tofspek-fit does: one that cannot be made shows as a failed write.
    for name in ("output_dir", "plot_dir"):
        if not _not_given(given.get(name)):
            try:
                os.makedirs(given[name], exist_ok=True)
            except OSError:
                pass


# ---------------------------------------------------------------------------
# Results

class FitResult:
    """Das Ergebnis des Fits eines Spektrums.

    Die Felder sind die eines Datensatzes von tofspek-fit -F json, mit
    denselben Namen und Werten (None, wo das Programm null schreibt): bei der
    Likelihood-Methode datei, methode, temperatur_k, sigma_unten_k,
    sigma_oben_k, amplitude, amplitude_sigma, untergrund, untergrund_sigma,
    steigung, steigung_sigma, t0_versatz_kanaele, t0_sigma_unten,
    t0_sigma_oben, devianz, freiheitsgrade, devianz_pro_fg, p_wert, kanal0,
    kanaele, fit_kanaele, die abgeleiteten Größen kt_mev, lambda_t_a,
    geschwindigkeit_m_s und mittlere_energie_mev (je mit _sigma_unten und
    _sigma_oben), die Einstellungen flugstrecke_m, chopperfrequenz_hz,
    dwelltime_s und zeitnull_s, hinweis, fehler, parameter, kovarianz,
    korrelation; bei --method classic die Spalten dieser Methode. as_dict()
    gibt sie alle.

    Dazu covariance und correlation (numpy-Matrizen über parameter, die
    Temperatur in K), expected_counts (die erwarteten Zählwerte des Modells)
    und deviance_residuals (Vorzeichen(n − μ) · Wurzel des Devianzbeitrags)
    der gefitteten Kanäle, und _repr_svg_(), das Bild von tofspek-fit -p, das
    ein Notebook gleich zeigt.
    """

    __slots__ = ("_record", "_fitted", "_load", "_picture")

    def __init__(self, record: dict[str, Any], fitted: Any = None, load: Any = None) -> None:
        self._record = record
        self._fitted = fitted
        self._load = load
        self._picture = None

    def __getattr__(self, name: str) -> Any:
        if name.startswith("_"):
            raise AttributeError(name)
        try:
            return self._record[name]
        except KeyError:
            raise AttributeError(f"FitResult hat kein Feld {name}") from None

    def __dir__(self) -> list[str]:
        return sorted(set(super().__dir__()) | set(self._record))

    def __repr__(self) -> str:
        record = self._record
        if record.get("fehler") is not None:
            return f"FitResult({record['datei']!r}, fehler={record['fehler']!r})"
        return (f"FitResult({record['datei']!r}, temperatur_k={record['temperatur_k']!r}, "
                f"sigma_unten_k={record['sigma_unten_k']!r}, "
                f"sigma_oben_k={record['sigma_oben_k']!r})")

    def as_dict(self) -> dict[str, Any]:
        """Der Datensatz von tofspek-fit -F json als dict (eine Kopie)."""
        return copy.deepcopy(self._record)

    @property
    def ok(self) -> bool:
        """Ob das Spektrum gefittet wurde (sonst steht der Grund in fehler)."""
        return self._record.get("fehler") is None

    @property
    def covariance(self) -> np.ndarray | None:
        """Die Kovarianzmatrix der freien Parameter (Reihenfolge: parameter)."""
        return self._matrix("kovarianz")

    @property
    def correlation(self) -> np.ndarray | None:
        """Die Korrelationsmatrix der freien Parameter (Reihenfolge: parameter)."""
        return self._matrix("korrelation")

    @property
    def expected_counts(self) -> np.ndarray | None:
        """Die erwarteten Zählwerte des gefitteten Modells in den gefitteten
        Kanälen (Index 0: der erste Kanal nach Kanal0); None bei classic."""
        fitted = self._fitted_spectrum()
        return None if fitted is None else fitted.expected_counts()

    @property
    def deviance_residuals(self) -> np.ndarray | None:
        """Die Devianz-Residuen der gefitteten Kanäle, wie das Bild sie zeigt;
        None bei classic."""
        fitted = self._fitted_spectrum()
        return None if fitted is None else fitted.deviance_residuals()

    def _repr_svg_(self) -> str | None:
        """Das Bild, das tofspek-fit -p für dieses Spektrum zeichnet."""
        fitted = self._fitted_spectrum()
        if self._picture is None and fitted is not None:
            self._picture = fitted.picture()
        return self._picture

    def _matrix(self, key: str) -> np.ndarray | None:
        rows = self._record.get(key)
        return None if rows is None else np.array(rows, dtype=float)

    def _fitted_spectrum(self) -> Any:
        if self._fitted is None and self._load is not None and self.ok:
            self._fitted = self._load()
            self._load = None
        return self._fitted


def _warn_write_failures(name: str, failures: Iterable[str]) -> None:
    for failure in failures:
        warnings.warn(f"{name}: {failure}", RuntimeWarning, stacklevel=3)


# ---------------------------------------------------------------------------
# The fits

_DEFAULTS = {
    "flight_path": _shown(0.3),
    "chopper_frequency": _shown(200.0),
    "dwell_time": _shown(2.5e-6),
    "method": _shown("poisson"),
    "background_shape": _shown("flat"),
    "t0_offset": _shown(0.0),
}


def fit(counts: np.ndarray | Sequence[float], *,
        name: str = "spektrum",
        channels: int | None = None,
        flight_path: float = _DEFAULTS["flight_path"],
        chopper_frequency: float = _DEFAULTS["chopper_frequency"],
        dwell_time: float = _DEFAULTS["dwell_time"],
        method: str = _DEFAULTS["method"],
        background_shape: str = _DEFAULTS["background_shape"],
        t0_offset: float | str = _DEFAULTS["t0_offset"],
        components: int | None = None,
        detector_efficiency: float | str | None = None,
        opening_time: float | None = None,
        epithermal: bool = False,
        epithermal_shape: tuple[float, float, float] | None = None,
        model_choice: bool = False,
        time_zero: float | None = None,
        background: tuple[int, int] | None = None,
        fit_start: int | None = None,
        fit_end: int | None = None,
        grid: tuple[float, float, int] | None = None,
        output_dir: PathLike | None = None,
        plot_dir: PathLike | None = None,
        time_axis: bool = False,
        axis: str | None = None,
        log: bool = False) -> FitResult:
    """Bestimmt die Temperatur der Neutronen eines gemessenen Flugzeitspektrums
    mit ihrer Unsicherheit, wie tofspek-fit es für eine Datei tut.

    counts: die Zahlen des Spektrums, Kanal 0 zuerst (wie in einer .asc-Datei):
        ein eindimensionales numpy-Array (oder eine Folge) von Zahlen. Das
        Array wird gelesen, wo es liegt, nicht kopiert (float16 über eine
        Kopie in float32). Ein maskiertes Array mit maskierten Werten gibt
        ValueError: Kanäle lassen sich nur mit fit_start und fit_end
        ausschließen.
    name: steht im Feld datei; sein Teil nach dem letzten / benennt die
        Ausgabedateien und darf nicht leer, . oder .. sein.

    Die übrigen Argumente sind die Optionen von tofspek-fit (die langen Namen,
    mit _ statt -), mit denselben Vorgaben:
    channels: Anzahl der TOF-Kanäle (Vorgabe: alle Zahlen nach Kanal 0).
    flight_path: Flugstrecke in m. chopper_frequency: Chopperfrequenz in Hz.
    dwell_time: Breite eines Kanals in s.
    method: "poisson": Likelihood der Zählwerte (ganze Zahlen ab 0);
        "classic": chi^2 des aufbereiteten Spektrums wie im Dialog.
    background_shape: Untergrund bei poisson, "flat" (konstant) oder "linear".
    t0_offset: Versatz des Flugzeit-Nullpunkts in Kanälen bei poisson, eine
        Zahl oder "free" (mitgefittet).
    components: Anzahl der Maxwell-Komponenten bei poisson, 1 (Vorgabe), 2
        oder 3, jede mit eigener Temperatur und Amplitude (Feld komponenten).
    detector_efficiency: Nachweiswahrscheinlichkeit des Detektors bei
        1.798 Å, 0 < E <= 1 (Vorgabe: 1, ideal), oder "1/v" für den dünnen
        Detektor; bekannt, nicht gefittet.
    opening_time: Öffnungszeit des Choppers in s, volle Breite auf halber
        Höhe eines Dreiecks um den Nullpunkt (Vorgabe: 0).
    epithermal: epithermischer Anteil bei poisson, phi, alpha, lambda1 und
        lambda2 mitgefittet (Feld epithermal).
    epithermal_shape: (ALPHA, L1, L2), feste Form des epithermischen Anteils
        (lambda1 und lambda2 in Å); nur phi wird gefittet.
    model_choice: fittet 1 bis components Komponenten, mit epithermal je
        ohne und mit epithermischem Anteil, wählt das einfachste Modell, das
        die Daten nicht verwerfen, und gibt dessen Fit aus (alle Modelle im
        Feld modellwahl); keines, wo jedes p < 0.001 hat.
    background: (VON, BIS), Kanäle des Untergrunds, gezählt wie in Menüpunkt 2
        (Vorgabe: das letzte Zehntel der Kanäle); bei poisson nur der Startwert.
    time_zero: Flugzeit-Nullpunkt in s nach dem Beginn von Kanal 0 (Vorgabe:
        Mitte des Kanals floor(0.03111087 / chopper_frequency / dwell_time)).
    fit_start: erster Kanal des Fits bei poisson, gezählt wie fit_end.
    fit_end: letzter Kanal des Fits, gezählt nach dem Abschneiden.
    grid: (BEGINN, SCHRITT, ANZAHL), Temperaturgitter in K (Vorgabe: 250, 5,
        200); bei poisson nur die Temperaturen der Devianzkurve im Bild.
    output_dir: schreibt die Tabellen wie tofspek-fit -o.
    plot_dir: schreibt das Bild NAME.svg wie tofspek-fit -p.
    time_axis: im Bild das Spektrum über der Flugzeit in µs.
    axis: Achse des Spektrums im Bild, "channel" (Vorgabe), "time",
        "wavelength" oder "energy"; gezeichnet werden die Zählwerte pro Kanal.
    log: im Bild die Zählwerte auf logarithmischer Achse.

    Eine Option, die tofspek-fit ablehnt, gibt ValueError mit dessen Meldung;
    ebenso ein counts, das kein Spektrum ist (nicht eindimensional, leer,
    keine Zahlen, nicht endlich; bei poisson negativ oder nicht ganzzahlig).
    Ein Spektrum, das sich nicht fitten lässt, gibt ein FitResult mit dem
    Grund in fehler. Python bleibt während des Fits frei für andere Threads;
    Strg-C bricht den Fit binnen einer Sekunde ab (KeyboardInterrupt).

    Die ganze Hilfe von tofspek-fit: print(tofspek.tool_help()).
    """
    given = {key: value for key, value in locals().items() if key in _OPTIONS}
    name = _spectrum_name(name)
    options = _tofspek.parse_options(_words(given) + ["--", name])
    spectrum = _counts_array(counts)
    _make_directories(given)
    fitted = _tofspek.fit_numbers(spectrum, name, options)
    _warn_write_failures(name, fitted.write_failures())
    return FitResult(fitted.record(), fitted=fitted)


def fit_files(paths: FilePath | Iterable[FilePath], *,
              jobs: int | None = None,
              channels: int | None = None,
              flight_path: float = _DEFAULTS["flight_path"],
              chopper_frequency: float = _DEFAULTS["chopper_frequency"],
              dwell_time: float = _DEFAULTS["dwell_time"],
              method: str = _DEFAULTS["method"],
              background_shape: str = _DEFAULTS["background_shape"],
              t0_offset: float | str = _DEFAULTS["t0_offset"],
              components: int | None = None,
              detector_efficiency: float | str | None = None,
              opening_time: float | None = None,
              epithermal: bool = False,
              epithermal_shape: tuple[float, float, float] | None = None,
              model_choice: bool = False,
              time_zero: float | None = None,
              background: tuple[int, int] | None = None,
              fit_start: int | None = None,
              fit_end: int | None = None,
              grid: tuple[float, float, int] | None = None,
              output_dir: PathLike | None = None,
              plot_dir: PathLike | None = None,
              report: PathLike | None = None,
              time_axis: bool = False,
              axis: str | None = None,
              log: bool = False) -> list[FitResult]:
    """Fittet die gemessenen Spektren-Dateien paths (.asc) wie tofspek-fit:
    jobs Dateien zugleich (Vorgabe: eine je Prozessorkern), die Ergebnisse
    in der Reihenfolge der Dateien. Python bleibt währenddessen frei für
    andere Threads; Strg-C bricht ab (KeyboardInterrupt). Ein Pfad ist str,
    bytes oder os.PathLike, auch ein Name, der kein UTF-8 ist.

    Die Optionen sind die von fit() und dazu report (schreibt die Seite
    index.html wie tofspek-fit -r). Eine abgelehnte Option gibt ValueError
    mit der Meldung von tofspek-fit; eine Datei, die sich nicht fitten lässt,
    ein FitResult mit dem Grund in fehler. Dateien, die nicht geschrieben
    werden konnten, meldet eine RuntimeWarning.
    """
    given = {key: value for key, value in locals().items() if key in _OPTIONS}
    if isinstance(paths, (str, bytes, os.PathLike)):
        paths = [paths]
    elif not isinstance(paths, collections.abc.Iterable):
        raise _wrong_type("paths", paths, "ein Pfad oder eine Folge von Pfaden")
    files = [_file_bytes("paths", path) for path in paths]
    run = _tofspek.run_program(_words(given) + ["--format=json", "--"] + files)
    if run.status == 2:
        raise ValueError(run.err.splitlines()[0])
    records = json.loads(run.out)
    reported = {f"tofspek-fit: {record['datei']}: {record['fehler']}" for record in records}
    for line in run.err.splitlines():
        if line not in reported:
            warnings.warn(line, RuntimeWarning, stacklevel=2)
    # The arrays and the picture of a file come from fitting its numbers once
    # more, on demand and without writing the output files again.
    options = _tofspek.parse_options(_words(given, writing=False) + ["--"] + files)
    return [FitResult(record, load=lambda path=path: _tofspek.fit_file_numbers(path, options))
            for path, record in zip(files, records)]


def tool_help() -> str:
    """Der Text von tofspek-fit --help: jede Option mit ihrer Bedeutung."""
    return _tofspek.help_text()
