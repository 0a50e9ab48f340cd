# Warnings are on for every target of the project; CI makes them errors.
add_compile_options(-Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual)
if(VANDREL_WERROR)
  add_compile_options(-Werror)
endif()
