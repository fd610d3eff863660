# The library of synthetic spectra and method comparisons, defined once for
# the tests and the benchmarks.
if(NOT TARGET tofspek_synthetic_counts)
  add_library(tofspek_synthetic_counts STATIC
    ${CMAKE_CURRENT_LIST_DIR}/method_comparison.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pull_summary.cpp
    ${CMAKE_CURRENT_LIST_DIR}/synthetic_counts.cpp
  )
  target_link_libraries(tofspek_synthetic_counts PUBLIC tofspek_fit_core)
  target_include_directories(tofspek_synthetic_counts PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
endif()
