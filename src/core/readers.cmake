# The readers of outside bytes (device answers, files the user picks): pure
# functions without coroutines, QtCore only. They form a library of their own so
# that the fuzz build (Clang with libFuzzer and the sanitizers, which cannot build
# our coroutine code) builds exactly the code the program runs.
set(brevane_reader_sources
    extension/ex_string.h
    extension/ex_string_file_name.cpp
    model/catch_file.cpp model/catch_file.h
    model/global_model.cpp model/global_model.h
    model/ir_model.cpp model/ir_model.h
    model/item_list_reader.cpp model/item_list_reader.h
    model/module_model.cpp model/module_model.h
    model/preset_details_model.cpp model/preset_details_model.h
    model/preset_model.h
    model/sound_clone_model.cpp model/sound_clone_model.h
    model/sub_data_model.cpp model/sub_data_model.h
    readers/byte_order.h
    usb_tools/ZkMIDIMessage.cpp usb_tools/ZkMIDIMessage.h
    usb_tools/callback_message.cpp usb_tools/callback_message.h
    usb_tools/device_models.cpp usb_tools/device_models.h
    usb_tools/firmware_version.cpp usb_tools/firmware_version.h
    utils/debug_log.cpp utils/debug_log.h
    utils/prst_file.cpp utils/prst_file.h
    utils/tone_catch_crc_utils.cpp utils/tone_catch_crc_utils.h
    utils/version_number.cpp utils/version_number.h
    utils/wav_reader.cpp utils/wav_reader.h)
list(TRANSFORM brevane_reader_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/)

add_library(brevane_readers STATIC ${brevane_reader_sources})
target_include_directories(brevane_readers PUBLIC
    ${CMAKE_CURRENT_LIST_DIR}
    ${PROJECT_SOURCE_DIR}/native/include)
target_link_libraries(brevane_readers PUBLIC brevane_common Qt6::Core)
set_target_properties(brevane_readers PROPERTIES AUTOMOC OFF)
