#pragma once

// The list the file manage screen shows.
enum class FileManageEnum { presetManage, soundCloneManage, irManage };
