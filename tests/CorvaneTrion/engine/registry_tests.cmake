# The product's module registry and chooser categories.
qvx_test(CvxModuleRegistry_test SOURCES CvxModuleRegistry_test.cpp LIBS qvx_product)
