# Writes the placeholder firmware pairs the simulated boards accept: the
# real images are the board maker's data. Each file starts with a line
# naming it and is padded to the size the boards expect.
#   cmake -DOUT=<folder> -P GenerateFirmware.cmake
foreach(pair "NBIOS009;9596" "NBIOS11;4700" "NBIOS12;5076")
  list(GET pair 0 name)
  list(GET pair 1 size)
  foreach(kind "BIN;${size}" "DSL;1024")
    list(GET kind 0 ext)
    list(GET kind 1 bytes)
    set(head "Quillmeter placeholder firmware ${name}.${ext}: real boards need the maker's image.\n")
    string(LENGTH "${head}" used)
    math(EXPR left "${bytes} - ${used}")
    string(REPEAT "." ${left} pad)
    file(WRITE ${OUT}/${name}.${ext}.tmp "${head}${pad}")
    file(COPY_FILE ${OUT}/${name}.${ext}.tmp ${OUT}/${name}.${ext} ONLY_IF_DIFFERENT)
    file(REMOVE ${OUT}/${name}.${ext}.tmp)
  endforeach()
endforeach()
