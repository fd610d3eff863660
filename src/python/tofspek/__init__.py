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
import inspect
import json
import numbers
import operator
import os
import warnings
from typing import Any, Iterable, NamedTuple, Sequence

import numpy as np

from . import _tofspek

__all__ = ["fit", "fit_files", "tool_help", "FitResult"]

PathLike = str | os.PathLike[str]
FilePath = str | bytes | os.PathLike[str] | os.PathLike[bytes]


# ---------------------------------------------------------------------------
# Keyword arguments as the texts of tofspek-fit's options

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
        raise ValueError(_tofspek.refused_value(
            "name", name, "ein Name, dessen Teil nach dem letzten / die Ausgabedateien benennt: "
                          "nicht leer, nicht . oder .."))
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


_Kind = _tofspek.ValueKind

# How a value of each kind is checked and written as its option's text.
_TEXTS = {
    _Kind.integer: _integer_text,
    _Kind.real: _real_text,
    _Kind.word: _word_text,
    _Kind.word_or_real: _word_or_real_text,
    _Kind.channel_range: _range_text,
    _Kind.grid: _grid_text,
    _Kind.shape: _shape_text,
    _Kind.path: _path_text,
}

# How the signatures show a value of each kind.
_ANNOTATIONS = {
    _Kind.flag: bool,
    _Kind.integer: int | None,
    _Kind.real: float | None,
    _Kind.word: str | None,
    _Kind.word_or_real: float | str | None,
    _Kind.channel_range: tuple[int, int] | None,
    _Kind.grid: tuple[float, float, int] | None,
    _Kind.shape: tuple[float, float, float] | None,
    _Kind.path: PathLike | None,
}


class _Keyword(NamedTuple):
    kind: Any
    files_only: bool  # only fit_files takes it
    default: Any  # shown in the signature

    @property
    def writes_files(self) -> bool:
        return self.kind == _Kind.path


def _signature_default(kind: Any, shown: str) -> Any:
    if kind == _Kind.flag:
        return False
    if not shown:
        return None
    return _shown(float(shown) if kind in (_Kind.real, _Kind.word_or_real) else shown)


# Each keyword argument, from tofspek-fit's option records, in their order.
_KEYWORDS = {name: _Keyword(kind, files_only, _signature_default(kind, shown))
             for name, kind, files_only, shown in _tofspek.keywords()}


def _known(function: str, options: dict[str, Any], files: bool) -> dict[str, Any]:
    """The keyword arguments options, each one function takes (fit_files:
    files True), in the order of the records."""
    for name in options:
        keyword = _KEYWORDS.get(name)
        if keyword is None or (keyword.files_only and not files):
            raise TypeError(f"{function}() got an unexpected keyword argument '{name}'")
    return {name: options[name] for name in _KEYWORDS if name in options}


def _typed(given: dict[str, Any], writing: bool = True) -> list[tuple[str, str]]:
    """(keyword, text of its value) for the keyword arguments the caller gave;
    with writing False without the options that write files."""
    typed = []
    for name, value in given.items():
        keyword = _KEYWORDS[name]
        if keyword.kind == _Kind.flag:
            _flag(name, value)
            if value:
                typed.append((name, ""))
        elif not _not_given(value) and (writing or not keyword.writes_files):
            typed.append((name, _TEXTS[keyword.kind](name, value)))
    return typed


def _with_keywords(files: bool) -> Any:
    """A decorator that shows the option keywords a function takes (fit_files:
    files True) in its signature in place of its **options."""
    def decorate(function: Any) -> Any:
        signature = inspect.signature(function)
        shown = [parameter for parameter in signature.parameters.values()
                 if parameter.kind != inspect.Parameter.VAR_KEYWORD]
        shown += [inspect.Parameter(name, inspect.Parameter.KEYWORD_ONLY,
                                    default=keyword.default,
                                    annotation=_ANNOTATIONS[keyword.kind])
                  for name, keyword in _KEYWORDS.items() if files or not keyword.files_only]
        function.__signature__ = signature.replace(parameters=shown)
        return function
    return decorate


def _make_directories(given: dict[str, Any]) -> None:
    # As tofspek-fit does: one that cannot be made shows as a failed write.
    for name, value in given.items():
        if _KEYWORDS[name].writes_files and not _not_given(value):
            try:
                os.makedirs(value, exist_ok=True)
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

@_with_keywords(files=False)
def fit(counts: np.ndarray | Sequence[float], *, name: str = "spektrum",
        **options: Any) -> FitResult:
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
    given = _known("fit", options, files=False)
    name = _spectrum_name(name)
    fit_options = _tofspek.options(_typed(given), [name])
    spectrum = _counts_array(counts)
    _make_directories(given)
    fitted = _tofspek.fit_numbers(spectrum, name, fit_options)
    _warn_write_failures(name, fitted.write_failures())
    return FitResult(fitted.record(), fitted=fitted)


@_with_keywords(files=True)
def fit_files(paths: FilePath | Iterable[FilePath], **options: Any) -> list[FitResult]:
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
    given = _known("fit_files", options, files=True)
    if isinstance(paths, (str, bytes, os.PathLike)):
        paths = [paths]
    elif not isinstance(paths, collections.abc.Iterable):
        raise _wrong_type("paths", paths, "ein Pfad oder eine Folge von Pfaden")
    files = [_file_bytes("paths", path) for path in paths]
    call = ", ".join([repr([os.fsdecode(file) for file in files])] +
                     [f"{name}={value!r}" for name, value in given.items()])
    run = _tofspek.fit_files(_tofspek.options(_typed(given), files), f"tofspek.fit_files({call})")
    if run.status == 2:
        raise ValueError(run.err.splitlines()[0])
    records = json.loads(run.out)
    reported = {_tofspek.program_message(f"{record['datei']}: {record['fehler']}")
                for record in records}
    for line in run.err.splitlines():
        if line not in reported:
            warnings.warn(line, RuntimeWarning, stacklevel=2)
    # The arrays and the picture of a file come from fitting its numbers once
    # more, on demand and without writing the output files again.
    refit = _tofspek.options(_typed(given, writing=False), files)
    return [FitResult(record, load=lambda path=path: _tofspek.fit_file_numbers(path, refit))
            for path, record in zip(files, records)]


def tool_help() -> str:
    """Der Text von tofspek-fit --help: jede Option mit ihrer Bedeutung."""
    return _tofspek.help_text()
