"""Fits side by side: threads of Python and jobs of the batch give what one
fit after the other gives."""

import threading

import numpy as np

import tofspek
from conftest import SAMPLES, sample_counts

CASES = [(path, options) for path in SAMPLES
         for options in ({}, {"method": "classic"},
                         {"background_shape": "linear", "t0_offset": "free"})]


def test_threads_give_what_sequential_calls_give():
    spectra = {path: sample_counts(path) for path in SAMPLES}
    sequential = [tofspek.fit(spectra[path], name=path, **options).as_dict()
                  for path, options in CASES]
    threads_count = 4
    results = [[None] * len(CASES) for _ in range(threads_count)]
    start = threading.Barrier(threads_count)

    def work(thread):
        start.wait()
        # Each thread in its own order, so that different fits overlap.
        order = list(range(len(CASES)))
        order = order[thread:] + order[:thread]
        for i in order:
            path, options = CASES[i]
            result = tofspek.fit(spectra[path], name=path, **options)
            results[thread][i] = (result.as_dict(), result.expected_counts)

    threads = [threading.Thread(target=work, args=(t,)) for t in range(threads_count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for per_thread in results:
        assert [record for record, _ in per_thread] == sequential
    for (path, options), (_, mu) in zip(CASES, results[0]):
        alone = tofspek.fit(spectra[path], name=path, **options).expected_counts
        assert (mu is None and alone is None) or np.array_equal(mu, alone)


def test_two_jobs_give_what_one_gives():
    paths = SAMPLES * 3
    for options in ({}, {"method": "classic"}):
        one = [r.as_dict() for r in tofspek.fit_files(paths, jobs=1, **options)]
        two = [r.as_dict() for r in tofspek.fit_files(paths, jobs=2, **options)]
        assert two == one
        assert [r["datei"] for r in one] == paths
