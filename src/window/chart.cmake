# The channel chart: the plots as descriptions, its geometry, and the Qt Charts chart.
add_library(kirav_chart STATIC
  ChannelPlot.cpp
  ChartGeometry.cpp
  ChartToolTip.cpp
  ChartWidget.cpp
  DisplayFormat.cpp
  PlotItem.cpp
  QtChartView.cpp
)
target_include_directories(kirav_chart PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(kirav_chart PUBLIC kirav_decoding Qt6::Widgets Qt6::Charts)
kirav_warnings(kirav_chart)
