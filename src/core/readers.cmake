# The readers of outside bytes (device answers, files the user picks): pure
# functions without coroutines, QtCore only. They form a library of their own so
# that the fuzz build (Clang with libFuzzer and the sanitizers, which cannot build
# our coroutine code) builds exactly the code the program runs.
set(brevane_reader_sources
    backup/backup_manifest.cpp backup/backup_manifest.h
    extension/ex_string.h
    extension/ex_string_file_name.cpp
    look_inside/chain_diff.cpp look_inside/chain_diff.h
    look_inside/ir_look.cpp look_inside/ir_look.h
    look_inside/nam_card.cpp look_inside/nam_card.h
    look_inside/preset_chain.cpp look_inside/preset_chain.h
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
    readers/callback_message.cpp readers/callback_message.h
    readers/firmware_version.cpp readers/firmware_version.h
    readers/prst_file.cpp readers/prst_file.h
    readers/tone_catch_crc_utils.cpp readers/tone_catch_crc_utils.h
    readers/version_number.cpp readers/version_number.h
    readers/wav_reader.cpp readers/wav_reader.h
    runtime/debug_log.cpp runtime/debug_log.h
    usb_tools/ZkMIDIMessage.cpp usb_tools/ZkMIDIMessage.h
    usb_tools/device_models.cpp usb_tools/device_models.h)
list(TRANSFORM brevane_reader_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/)

add_library(brevane_readers STATIC ${brevane_reader_sources})
target_include_directories(brevane_readers PUBLIC
    ${CMAKE_CURRENT_LIST_DIR}
    ${PROJECT_SOURCE_DIR}/native/include)
# The IR preview's spectrum: KissFFT, small and packaged by Debian.
find_package(kissfft CONFIG REQUIRED COMPONENTS SHARED)
target_link_libraries(brevane_readers PUBLIC brevane_common Qt6::Core PRIVATE kissfft::kissfft-float)
set_target_properties(brevane_readers PROPERTIES AUTOMOC OFF)
