# The stock parameter table and the host's automatable parameters.
qvx_sources(
  CvxStockParameters.cpp)
