# The channel chart: the plots over the chart interface, and the Qt Charts implementation.
add_library(kirav_chart STATIC
  ChannelPlot.cpp
  QtChartView.cpp
)
target_include_directories(kirav_chart PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(kirav_chart PUBLIC kirav_decoding Qt6::Widgets Qt6::Charts)
kirav_warnings(kirav_chart)
