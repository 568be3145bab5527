# The cost of plotting into the window's chart and painting it, offscreen.
add_executable(bench_chart bench_chart.cpp)
target_link_libraries(bench_chart PRIVATE kirav_chart benchmark::benchmark)
kirav_warnings(bench_chart)
