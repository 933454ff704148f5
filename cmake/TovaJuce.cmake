# JUCE's modules are compiled once per flavour into a static library, and our own libraries
# only see their headers. An executable links exactly one flavour, so no module is linked twice:
#   tova_juce_core - juce_core alone: the core library's tests, tovactl's diagnostics, the fuzzers
#   tova_juce_app  - everything the device link and the window use

set(TOVA_JUCE_DEFINITIONS
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_DARK_SPLASH_SCREEN=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_WEB_BROWSER=1
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=1
    JUCE_ALSA=1
    JUCE_JACK=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_DISABLE_JUCE_VERSION_PRINTING=1)

set(TOVA_APP_MODULES
    juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_graphics
    juce::juce_gui_basics juce::juce_gui_extra juce::juce_audio_basics juce::juce_audio_devices)

function(tova_juce_flavour name)
    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE ${ARGN}
        PUBLIC juce::juce_recommended_config_flags juce::juce_recommended_warning_flags)
    target_compile_definitions(${name} PUBLIC ${TOVA_JUCE_DEFINITIONS})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    # UndefinedBehaviorSanitizer checks our code, not the framework's own (it copies empty
    # memory blocks from null pointers); AddressSanitizer still covers the framework.
    if(TOVA_SANITIZE MATCHES "undefined")
        target_compile_options(${name} PRIVATE -fno-sanitize=undefined)
    endif()
    # A static library passes its private dependencies on as link-only: the modules' system
    # libraries (ALSA, freetype, pthread, dl) reach the executable, their sources do not.
endfunction()

tova_juce_flavour(tova_juce_core juce::juce_core)
if(NOT TOVA_FUZZ)
    tova_juce_flavour(tova_juce_app ${TOVA_APP_MODULES})
    # Debian's JUCE decodes images with the system's libpng and libjpeg, and fetches with curl.
    target_link_libraries(tova_juce_app PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS)
    # The embedded browser: juce_gui_extra compiles against GTK 3 and WebKitGTK's headers, and on
    # Linux runs the browser in a child process (this executable started again) that opens both
    # libraries itself the first time a page is shown. Only their headers are used here: linking
    # them would load the whole web engine at every start, also where no page is ever shown.
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(TOVA_WEBKIT REQUIRED webkit2gtk-4.0 gtk+-3.0)
    target_include_directories(tova_juce_app SYSTEM PRIVATE ${TOVA_WEBKIT_INCLUDE_DIRS})
    target_compile_options(tova_juce_app PRIVATE ${TOVA_WEBKIT_CFLAGS_OTHER})
endif()

# Headers and settings of the modules, without their code: for our own static libraries.
add_library(tova_juce_headers INTERFACE)
target_include_directories(tova_juce_headers INTERFACE
    $<TARGET_PROPERTY:juce::juce_core,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(tova_juce_headers INTERFACE ${TOVA_JUCE_DEFINITIONS}
    $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1>
    $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1 _NDEBUG=1>)
