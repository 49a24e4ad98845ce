# The generic preamps pre_01 .. pre_08 and their shared frame
# (qvxcGenericPreamp.h, header only).
qvx_sources(pre_01.cpp pre_02.cpp pre_03.cpp pre_04.cpp pre_05.cpp pre_06.cpp pre_07.cpp pre_08.cpp fourTriodePreamp.cpp
            tweedPreamp.cpp)
