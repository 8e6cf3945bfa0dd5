<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>ZkLocalizations</name>
    <message>
        <source>OK</source>
        <translation>好的</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>说明书</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Please restart this app to change language.</source>
        <translation>请重启软件来完成语言切换。</translation>
    </message>
    <message>
        <source>Select Product</source>
        <translation>选择产品</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>反馈</translation>
    </message>
    <message>
        <source>No Device Connected</source>
        <translation>未连接设备</translation>
    </message>
    <message>
        <source>If the device is not connected for a long time, please try restarting the device or software.</source>
        <translation>如果设备长时间未连接，请尝试重启设备或软件。</translation>
    </message>
    <message>
        <source>Note: The firmware file directory may be unrecognizable if it contains special characters or Chinese characters. If it cannot be recognized, modify the firmware file directory.</source>
        <translation>注意：固件文件所在目录如包含特殊字符或中文字符，可能无法识别。如无法识别，请修改固件文件所在目录。</translation>
    </message>
    <message>
        <source>Connecting device, please wait...</source>
        <translation>正在连接设备，请稍候...</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>连接中...</translation>
    </message>
    <message>
        <source>Connection Timeout</source>
        <translation>连接超时</translation>
    </message>
    <message>
        <source>Connection failed, please reconnect.</source>
        <translation>连接失败，请重新连接。</translation>
    </message>
    <message>
        <source>Device Connected</source>
        <translation>设备已连接</translation>
    </message>
    <message>
        <source>Updating, please keep the device connected and do not shut down</source>
        <translation>正在更新，请保持设备连接，不要关机</translation>
    </message>
    <message>
        <source>Firmware Update</source>
        <translation>固件更新</translation>
    </message>
    <message>
        <source>Please check the file you want to update and try again. </source>
        <translation>请检查要更新的文件，然后再试一次。</translation>
    </message>
    <message>
        <source>Firmware Version: </source>
        <translation>固件版本：</translation>
    </message>
    <message>
        <source>Update Now</source>
        <translation>立即更新</translation>
    </message>
    <message>
        <source>Please check the file path you want to update and try again. </source>
        <translation>请检查要更新的文件路径，然后再试一次。</translation>
    </message>
    <message>
        <source>Please follow the steps below if you can&apos;t update firmware for your device:</source>
        <translation>如果无法为设备更新固件，请按以下步骤操作：</translation>
    </message>
    <message>
        <source>1. Press and hold the [◁], [▷] buttons and the &quot;VALUE/VOL&quot; knob together until the screen lights up, enabling the device to enter update mode.</source>
        <translation>1、同时按住[◁]、[▷]按键和“VALUE/VOL”旋钮，直到屏幕亮起，设备即进入升级模式。</translation>
    </message>
    <message>
        <source>2. Connect the device to your computer using the USB </source>
        <translation>2、使用USB</translation>
    </message>
    <message>
        <source> port, and click the &quot;Firmware Update&quot; button in the main menu of the software.</source>
        <translation>口连接电脑，在软件主窗口点击“固件更新”按钮；</translation>
    </message>
    <message>
        <source>3. Select a firmware file (.bin) and confirm. Wait for the progress bar to complete.</source>
        <translation>3、选择一个固件文件(.bin)并确定，等待进度条完成。</translation>
    </message>
    <message>
        <source>The firmware file is not compatible with your device. </source>
        <translation>该固件文件与您的设备不兼容。</translation>
    </message>
    <message>
        <source>This firmware version is lower than the current version and cannot be updated.</source>
        <translation>该固件版本低于当前版本，无法更新。</translation>
    </message>
    <message>
        <source>(It is recommended that you back up your presets before updating the firmware.)</source>
        <translation>（建议在更新固件前备份您的预设。）</translation>
    </message>
    <message>
        <source>Download firmware &gt;</source>
        <translation>下载固件 &gt;</translation>
    </message>
    <message>
        <source>Can not update firmware?</source>
        <translation>无法更新固件？</translation>
    </message>
    <message>
        <source>Note: The device will reboot once. A &quot;Device Disconnected&quot; message will occur after reboot, which is normal. Please wait for a few seconds.</source>
        <translation>注意：设备将重启一次，重启后会出现“设备已断开”的提示，属于正常现象，请稍等几秒。</translation>
    </message>
    <message>
        <source>Please select the firmware file (.bin), and click the &quot;Update Now&quot; button.</source>
        <translation>请选择固件文件(.bin)，然后点击“立即更新”按钮。</translation>
    </message>
    <message>
        <source>TIDEPORT</source>
        <translation>TIDEPORT</translation>
    </message>
    <message>
        <source>Effects</source>
        <translation>效果</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Drum</source>
        <translation>鼓机</translation>
    </message>
    <message>
        <source>Permission not granted</source>
        <translation>未获得权限</translation>
    </message>
    <message>
        <source>Bluetooth is not turned on</source>
        <translation>蓝牙未开启</translation>
    </message>
    <message>
        <source>Search for devices</source>
        <translation>搜索设备</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>跳过</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>已连接</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>断开连接</translation>
    </message>
    <message>
        <source>Not Connected</source>
        <translation>未连接</translation>
    </message>
    <message>
        <source>Please select the device you want to connect to</source>
        <translation>请选择要连接的设备</translation>
    </message>
    <message>
        <source>Searching for available devices</source>
        <translation>正在搜索可用设备</translation>
    </message>
    <message>
        <source>Search Again</source>
        <translation>重新搜索</translation>
    </message>
    <message>
        <source>Connect Device</source>
        <translation>连接设备</translation>
    </message>
    <message>
        <source>No devices found</source>
        <translation>未找到设备</translation>
    </message>
    <message>
        <source>Check whether the &quot;BT&quot; function is turned on on your device</source>
        <translation>请检查设备的“BT”功能是否已开启</translation>
    </message>
    <message>
        <source>How to Set Up?</source>
        <translation>如何设置？</translation>
    </message>
    <message>
        <source>Make sure your phone has Bluetooth turned on and is not too far away from the device</source>
        <translation>确认您的手机是否开启蓝牙，
且距离设备不要太远</translation>
    </message>
    <message>
        <source>Quick return twice to exit</source>
        <translation>快速按两次返回键退出</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>导入</translation>
    </message>
    <message>
        <source>Import Preset</source>
        <translation>导入预设</translation>
    </message>
    <message>
        <source>Importing, please do not disconnect the device</source>
        <translation>正在导入，请勿断开设备连接</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>重命名</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>粘贴</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>This preset has been modified, do you want to save your changes?</source>
        <translation>该预设已被修改，是否保存更改？</translation>
    </message>
    <message>
        <source>preset number</source>
        <translation>预设编号</translation>
    </message>
    <message>
        <source>preset name</source>
        <translation>预设名称</translation>
    </message>
    <message>
        <source>Please enter up to 10 letters, numbers, or symbols</source>
        <translation>请输入最多10个字母、数字或符号</translation>
    </message>
    <message>
        <source>Please enable storage permission</source>
        <translation>请开启存储权限</translation>
    </message>
    <message>
        <source>Copy success</source>
        <translation>复制成功</translation>
    </message>
    <message>
        <source>Paste success</source>
        <translation>粘贴成功</translation>
    </message>
    <message>
        <source>Reset success</source>
        <translation>重置成功</translation>
    </message>
    <message>
        <source>Reset fail</source>
        <translation>重置失败</translation>
    </message>
    <message>
        <source>Preset VOL</source>
        <translation>预设音量</translation>
    </message>
    <message>
        <source>Preset BPM</source>
        <translation>预设BPM</translation>
    </message>
    <message>
        <source>Are you sure to reset the selected preset?</source>
        <translation>确定要重置所选预设吗？</translation>
    </message>
    <message>
        <source>Select effect</source>
        <translation>选择效果</translation>
    </message>
    <message>
        <source>Effect type</source>
        <translation>效果类型</translation>
    </message>
    <message>
        <source>Effect name</source>
        <translation>效果名称</translation>
    </message>
    <message>
        <source>Rename IR</source>
        <translation>重命名IR</translation>
    </message>
    <message>
        <source>Rename Clone</source>
        <translation>重命名音色</translation>
    </message>
    <message>
        <source>Delete Clone</source>
        <translation>删除音色</translation>
    </message>
    <message>
        <source>Delete IR</source>
        <translation>删除IR</translation>
    </message>
    <message>
        <source>Are you sure you want to delete? This action cannot be undone</source>
        <translation>确定要删除吗？此操作无法撤销</translation>
    </message>
    <message>
        <source>Delete success</source>
        <translation>删除成功</translation>
    </message>
    <message>
        <source>Import IR</source>
        <translation>导入IR</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Preset name cannot be empty</source>
        <translation>预设名称不能为空</translation>
    </message>
    <message>
        <source>Reset to factory settings</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <source>Are you sure you want to reset? This action cannot be undone</source>
        <translation>确定要重置吗？此操作无法撤销</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>电平</translation>
    </message>
    <message>
        <source>Input Level</source>
        <translation>输入电平</translation>
    </message>
    <message>
        <source>Output level</source>
        <translation>输出电平</translation>
    </message>
    <message>
        <source>FX REC</source>
        <translation>效果录音</translation>
    </message>
    <message>
        <source>BT REC</source>
        <translation>蓝牙录音</translation>
    </message>
    <message>
        <source>Monitor</source>
        <translation>监听</translation>
    </message>
    <message>
        <source>About device</source>
        <translation>关于设备</translation>
    </message>
    <message>
        <source>firmware version:</source>
        <translation>固件版本：</translation>
    </message>
    <message>
        <source>Firmware version:</source>
        <translation>固件版本：</translation>
    </message>
    <message>
        <source>Global VOL</source>
        <translation>全局音量</translation>
    </message>
    <message>
        <source>Software version</source>
        <translation>软件版本</translation>
    </message>
    <message>
        <source>Device Name</source>
        <translation>设备名称</translation>
    </message>
    <message>
        <source>Cannot enter empty characters</source>
        <translation>不能输入空字符</translation>
    </message>
    <message>
        <source>Check for updates</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>Version history</source>
        <translation>版本历史</translation>
    </message>
    <message>
        <source>Network not connected</source>
        <translation>网络未连接</translation>
    </message>
    <message>
        <source>Download success</source>
        <translation>下载成功</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>下载中</translation>
    </message>
    <message>
        <source>New Version Detected</source>
        <translation>检测到新版本</translation>
    </message>
    <message>
        <source>The latest version is</source>
        <translation>最新版本为</translation>
    </message>
    <message>
        <source>Are you sure you want to update?</source>
        <translation>确定要更新吗？</translation>
    </message>
    <message>
        <source>Update Now?</source>
        <translation>立即更新？</translation>
    </message>
    <message>
        <source>Drum VOL</source>
        <translation>鼓机音量</translation>
    </message>
    <message>
        <source>Drum BPM</source>
        <translation>鼓机BPM</translation>
    </message>
    <message>
        <source>BT Audio</source>
        <translation>蓝牙音频</translation>
    </message>
    <message>
        <source>Drum Style</source>
        <translation>鼓机风格</translation>
    </message>
    <message>
        <source>Drum Type</source>
        <translation>鼓机类型</translation>
    </message>
    <message>
        <source>Import up to x files</source>
        <translation>最多导入x个文件</translation>
    </message>
    <message>
        <source>Incorrect file type</source>
        <translation>文件类型不正确</translation>
    </message>
    <message>
        <source>Please select a preset file</source>
        <translation>请选择预设文件</translation>
    </message>
    <message>
        <source>Please select a clo file</source>
        <translation>请选择clo文件</translation>
    </message>
    <message>
        <source>Please select a IR file</source>
        <translation>请选择IR文件</translation>
    </message>
    <message>
        <source>No export path selected</source>
        <translation>未选择导出路径</translation>
    </message>
    <message>
        <source>Please export to Files\On My iPhone\TIDEPORT</source>
        <translation>请导出到 文件\我的iPhone\TIDEPORT</translation>
    </message>
    <message>
        <source>Please export to Files\On My iPad\TIDEPORT</source>
        <translation>请导出到 文件\我的iPad\TIDEPORT</translation>
    </message>
    <message>
        <source>Import success</source>
        <translation>导入成功</translation>
    </message>
    <message>
        <source>Import fail</source>
        <translation>导入失败</translation>
    </message>
    <message>
        <source>Import cancel</source>
        <translation>导入已取消</translation>
    </message>
    <message>
        <source>Import timeout</source>
        <translation>导入超时</translation>
    </message>
    <message>
        <source>Import failed, please check file content</source>
        <translation>导入失败，请检查文件内容</translation>
    </message>
    <message>
        <source>Please select the location to import the preset</source>
        <translation>请选择导入预设的位置</translation>
    </message>
    <message>
        <source>Please select</source>
        <translation>请选择</translation>
    </message>
    <message>
        <source>storage locations to import the presets</source>
        <translation>个导入预设的存储位置</translation>
    </message>
    <message>
        <source>Selected</source>
        <translation>已选择</translation>
    </message>
    <message>
        <source>Storage Locations</source>
        <translation>个存储位置</translation>
    </message>
    <message>
        <source>Storage Locations are Full</source>
        <translation>存储位置已满</translation>
    </message>
    <message>
        <source>Auto Select</source>
        <translation>自动选择</translation>
    </message>
    <message>
        <source>Export success</source>
        <translation>导出成功</translation>
    </message>
    <message>
        <source>Export fail</source>
        <translation>导出失败</translation>
    </message>
    <message>
        <source>Export timeout</source>
        <translation>导出超时</translation>
    </message>
    <message>
        <source>Export cancel</source>
        <translation>导出已取消</translation>
    </message>
    <message>
        <source>Please Select Presets to Export</source>
        <translation>请选择要导出的预设</translation>
    </message>
    <message>
        <source>Export Preset</source>
        <translation>导出预设</translation>
    </message>
    <message>
        <source>Please Select the Presets You Want to Export</source>
        <translation>请选择您要导出的预设</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Bluetooth connection failed</source>
        <translation>蓝牙连接失败</translation>
    </message>
    <message>
        <source>Bluetooth connection timeout</source>
        <translation>蓝牙连接超时</translation>
    </message>
    <message>
        <source>Set up &apos;BT&apos; Function</source>
        <translation>设置“BT”功能</translation>
    </message>
    <message>
        <source>Please select the product you want to setup</source>
        <translation>请选择要设置的产品</translation>
    </message>
    <message>
        <source>FS Control</source>
        <translation>脚踏控制</translation>
    </message>
    <message>
        <source>FS</source>
        <translation>脚踏</translation>
    </message>
    <message>
        <source>Preset name cannot be more than 10 characters</source>
        <translation>预设名称不能超过10个字符</translation>
    </message>
    <message>
        <source>Already the latest version</source>
        <translation>已是最新版本</translation>
    </message>
    <message>
        <source>Server error</source>
        <translation>服务器错误</translation>
    </message>
    <message>
        <source>Download cancel</source>
        <translation>下载已取消</translation>
    </message>
    <message>
        <source>Download timeout</source>
        <translation>下载超时</translation>
    </message>
    <message>
        <source>VOL</source>
        <translation>音量</translation>
    </message>
    <message>
        <source>is not a valid IR file</source>
        <translation>不是有效的IR文件</translation>
    </message>
    <message>
        <source>is not a valid nam file</source>
        <translation>不是有效的nam文件</translation>
    </message>
    <message>
        <source>Preset+</source>
        <translation>预设+</translation>
    </message>
    <message>
        <source>Preset-</source>
        <translation>预设-</translation>
    </message>
    <message>
        <source>Tap Tempo</source>
        <translation>拍速</translation>
    </message>
    <message>
        <source>NR</source>
        <translation>NR</translation>
    </message>
    <message>
        <source>RVB</source>
        <translation>RVB</translation>
    </message>
    <message>
        <source>REC/Play</source>
        <translation>录音/播放</translation>
    </message>
    <message>
        <source>Loop Stop</source>
        <translation>循环停止</translation>
    </message>
    <message>
        <source>Tuner</source>
        <translation>调音器</translation>
    </message>
    <message>
        <source>Func</source>
        <translation>功能</translation>
    </message>
    <message>
        <source>Func 1</source>
        <translation>功能1</translation>
    </message>
    <message>
        <source>Func 2</source>
        <translation>功能2</translation>
    </message>
    <message>
        <source>EXP/FS</source>
        <translation>表情踏板/脚踏</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>EXP</source>
        <translation>表情踏板</translation>
    </message>
    <message>
        <source>SingleFS</source>
        <translation>单脚踏</translation>
    </message>
    <message>
        <source>DualFS</source>
        <translation>双脚踏</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>目标</translation>
    </message>
    <message>
        <source>RecordModeString</source>
        <translation>录音模式</translation>
    </message>
    <message>
        <source>Wet</source>
        <translation>湿声</translation>
    </message>
    <message>
        <source>Dry</source>
        <translation>干声</translation>
    </message>
    <message>
        <source>DeviceDisplay</source>
        <translation>设备显示</translation>
    </message>
    <message>
        <source>Backlight</source>
        <translation>背光</translation>
    </message>
    <message>
        <source>ECO</source>
        <translation>节能模式</translation>
    </message>
    <message>
        <source>Import Clone</source>
        <translation>导入音色</translation>
    </message>
    <message>
        <source>Export Clone</source>
        <translation>导出音色</translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>Firmware Upgrade</source>
        <translation>固件升级</translation>
    </message>
    <message>
        <source>File Manage</source>
        <translation>文件管理</translation>
    </message>
    <message>
        <source>Preset Manage</source>
        <translation>预设管理</translation>
    </message>
    <message>
        <source>Clone Manage</source>
        <translation>音色管理</translation>
    </message>
    <message>
        <source>IR Manage</source>
        <translation>IR管理</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>菜单</translation>
    </message>
    <message>
        <source>1. Press and hold the 1st and 2nd footswitch and the &quot;VOL/VALUE&quot; knob at the same time and turn on the device until the screen lights up to enter the update mode.</source>
        <translation>1、同时按住第1、第2个脚踏开关和“VOL/VALUE”旋钮并打开设备电源，直到屏幕亮起，即进入升级模式。</translation>
    </message>
    <message>
        <source>2. Use the USB port to connect to the computer and click the &quot;Firmware Update&quot; button in the main window of the software.</source>
        <translation>2、使用USB口连接电脑，在软件主窗口点击“固件更新”按钮。</translation>
    </message>
    <message>
        <source>3. Select a firmware file (.bin) and confirm, and wait until the progress bar is complete. (It is recommended that you back up the presets before updating the firmware)</source>
        <translation>3、选择一个固件文件(.bin)并确定，待进度条完成时即可。</translation>
    </message>
    <message>
        <source>1. Press and hold the volume &quot;+&quot;, &quot;-&quot; button and the power button at the same time until all lights are on to put the device into update mode;</source>
        <translation>1、同时按住音量“+”、“-”键和电源键，直到所有指示灯亮起，设备即进入升级模式；</translation>
    </message>
    <message>
        <source>The preset you chose to import contains third-party IR files, these files will not be imported with the preset</source>
        <translation>您选择导入的预设包含第三方IR文件，这些文件不会随预设一起导入</translation>
    </message>
    <message>
        <source>The preset you chose to import contains Clone files, these files will not be imported with the preset</source>
        <translation>您选择导入的预设包含音色文件，这些文件不会随预设一起导入</translation>
    </message>
    <message>
        <source>The preset you chose to export contains third-party IR files, these files will not be exported with the preset</source>
        <translation>您选择导出的预设包含第三方IR文件，这些文件不会随预设一起导出</translation>
    </message>
    <message>
        <source>The preset you chose to export contains Clone files, these files will not be exported with the preset</source>
        <translation>您选择导出的预设包含音色文件，这些文件不会随预设一起导出</translation>
    </message>
    <message>
        <source>Please select location</source>
        <translation>请选择位置</translation>
    </message>
    <message>
        <source>Please select the import location</source>
        <translation>请选择导入位置</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>加载中</translation>
    </message>
    <message>
        <source>Loading, please do not disconnect the device</source>
        <translation>正在加载，请勿断开设备连接</translation>
    </message>
    <message>
        <source>1. Press and hold the &apos;PARA&apos; button to turn on the device, enabling the device to enter update mode.</source>
        <translation>1、按住“PARA”键打开设备电源，设备即进入升级模式。</translation>
    </message>
    <message>
        <source>2. Firmware Update&quot; button in the pop-up window.</source>
        <translation>2、在弹出窗口中点击“固件更新”按钮。</translation>
    </message>
    <message>
        <source>Press and hold the tone and volume buttons simultaneously to turn on the device, and keep them pressed for more than 5 seconds at the same time.</source>
        <translation>同时按住音色键和音量键打开设备电源，并保持按住5秒以上。</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>文件不存在</translation>
    </message>
    <message>
        <source>a folder, not a file</source>
        <translation>这是文件夹，不是文件</translation>
    </message>
    <message>
        <source>not a regular file (a pipe, a device or a socket)</source>
        <translation>不是普通文件（管道、设备或套接字）</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>无法读取</translation>
    </message>
    <message>
        <source>larger than any preset file (at most %1)</source>
        <translation>超出预设文件的最大大小（最多 %1）</translation>
    </message>
    <message>
        <source>larger than any IR file (at most %1)</source>
        <translation>超出IR文件的最大大小（最多 %1）</translation>
    </message>
    <message>
        <source>larger than any tone model (at most %1)</source>
        <translation>超出音色模型文件的最大大小（最多 %1）</translation>
    </message>
    <message>
        <source>larger than any firmware file (at most %1)</source>
        <translation>超出固件文件的最大大小（最多 %1）</translation>
    </message>
    <message>
        <source>larger than any backup manifest (at most %1)</source>
        <translation>超出备份清单文件的最大大小（最多 %1）</translation>
    </message>
    <message>
        <source>Reset success. Factory presets cannot be reset and were left out: %1</source>
        <translation>重置成功。出厂预设无法重置，已跳过：%1</translation>
    </message>
    <message>
        <source>The device objected to this firmware version; nothing was transferred.</source>
        <translation>设备拒绝了此固件版本，未传输任何内容。</translation>
    </message>
    <message>
        <source>Back Up Device</source>
        <translation>备份设备</translation>
    </message>
    <message>
        <source>Reading the presets from the device</source>
        <translation>正在从设备读取预设</translation>
    </message>
    <message>
        <source>Writing the backup</source>
        <translation>正在写入备份</translation>
    </message>
    <message>
        <source>Restore from Backup</source>
        <translation>从备份恢复</translation>
    </message>
    <message>
        <source>Sending presets</source>
        <translation>正在发送预设</translation>
    </message>
    <message>
        <source>The device did not send its lists</source>
        <translation>设备没有发送其列表</translation>
    </message>
    <message>
        <source>Backup saved</source>
        <translation>备份已保存</translation>
    </message>
    <message>
        <source>Backup cancelled; nothing was kept</source>
        <translation>备份已取消，未保留任何内容</translation>
    </message>
    <message>
        <source>Backup failed</source>
        <translation>备份失败</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>固件</translation>
    </message>
    <message>
        <source>%1 presets</source>
        <translation>%1 个预设</translation>
    </message>
    <message>
        <source>Backups in</source>
        <translation>备份位置</translation>
    </message>
    <message>
        <source>Change Folder…</source>
        <translation>更改文件夹…</translation>
    </message>
    <message>
        <source>Choose the folder of your backups</source>
        <translation>选择备份所在的文件夹</translation>
    </message>
    <message>
        <source>No backups found in this folder</source>
        <translation>此文件夹中没有找到备份</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>恢复</translation>
    </message>
    <message>
        <source>Retry failed</source>
        <translation>重试失败项</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>(empty)</source>
        <translation>（空）</translation>
    </message>
    <message>
        <source>changed</source>
        <translation>已更改</translation>
    </message>
    <message>
        <source>now</source>
        <translation>现为</translation>
    </message>
    <message>
        <source>The device holds this backup&apos;s presets; nothing to restore</source>
        <translation>设备上的预设与此备份相同，无需恢复</translation>
    </message>
    <message>
        <source>%1 of %2 presets differ from the device and are ticked</source>
        <translation>%2 个预设中有 %1 个与设备上的不同，已勾选</translation>
    </message>
    <message>
        <source>Please select the presets to restore</source>
        <translation>请选择要恢复的预设</translation>
    </message>
    <message>
        <source>This backup cannot be restored; nothing was sent:</source>
        <translation>此备份无法恢复，未发送任何内容：</translation>
    </message>
    <message>
        <source>Nothing to send: the device holds the backup&apos;s presets</source>
        <translation>无需发送：设备上的预设与备份相同</translation>
    </message>
    <message>
        <source>Restored</source>
        <translation>已恢复</translation>
    </message>
    <message>
        <source>Unchanged</source>
        <translation>未更改</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>the device did not acknowledge it</source>
        <translation>设备没有确认</translation>
    </message>
    <message>
        <source>not sent: the restore was cancelled</source>
        <translation>未发送：恢复已取消</translation>
    </message>
    <message>
        <source>Select a preset first</source>
        <translation>请先选择预设</translation>
    </message>
    <message>
        <source>Select only one preset to rename</source>
        <translation>重命名时只能选择一个预设</translation>
    </message>
    <message>
        <source>Factory presets have no factory content to reset to</source>
        <translation>出厂预设没有可恢复的出厂内容</translation>
    </message>
    <message>
        <source>Select a slot first</source>
        <translation>请先选择一个位置</translation>
    </message>
    <message>
        <source>The module list has no entry for this slot yet</source>
        <translation>模块列表中还没有此位置的条目</translation>
    </message>
    <message>
        <source>This slot is empty</source>
        <translation>此位置为空</translation>
    </message>
    <message>
        <source>The device did not send the preset in time</source>
        <translation>设备未及时发送该预设</translation>
    </message>
    <message>
        <source>Exported %1 presets</source>
        <translation>已导出 %1 个预设</translation>
    </message>
    <message>
        <source>%1 left out because they use a user IR</source>
        <translation>%1 个因使用用户 IR 而未导出</translation>
    </message>
    <message>
        <source>%1 left out because they use a sound clone</source>
        <translation>%1 个因使用声音克隆而未导出</translation>
    </message>
    <message>
        <source>%1 could not be exported</source>
        <translation>%1 个无法导出</translation>
    </message>
    <message>
        <source>%1; %2</source>
        <translation>%1；%2</translation>
    </message>
    <message>
        <source>Delete %1? This action cannot be undone</source>
        <translation>删除 %1？此操作无法撤销</translation>
    </message>
    <message>
        <source>Reset preset %1?</source>
        <translation>重置预设 %1？</translation>
    </message>
    <message>
        <source>Reset %1 presets: %2?</source>
        <translation>重置 %1 个预设：%2？</translation>
    </message>
    <message>
        <source>Reset %1 presets?</source>
        <translation>重置 %1 个预设？</translation>
    </message>
    <message>
        <source>Search by name or label</source>
        <translation>按名称或编号搜索</translation>
    </message>
    <message>
        <source>No device connected</source>
        <translation>未连接设备</translation>
    </message>
    <message>
        <source>Firmware %1</source>
        <translation>固件 %1</translation>
    </message>
    <message>
        <source>%1 selected, %2 of them hidden by the search</source>
        <translation>已选择 %1 个，其中 %2 个被搜索隐藏</translation>
    </message>
    <message>
        <source>%1 selected</source>
        <translation>已选择 %1 个</translation>
    </message>
    <message>
        <source>Import here</source>
        <translation>导入到此处</translation>
    </message>
    <message>
        <source>Drop .prst preset files here: on the list to choose their places, or one file on a preset to replace it</source>
        <translation>请把 .prst 预设文件拖到这里：拖到列表上可选择位置，拖到某个预设上则替换该预设</translation>
    </message>
    <message>
        <source>Drop one .wav file on an IR slot</source>
        <translation>请把一个 .wav 文件拖到某个 IR 位置上</translation>
    </message>
    <message>
        <source>Drop one .nam tone model on a clone slot</source>
        <translation>请把一个 .nam 音色模型拖到某个克隆位置上</translation>
    </message>
    <message>
        <source>Firmware files go on the firmware update page</source>
        <translation>固件文件请拖到固件更新页面</translation>
    </message>
    <message>
        <source>The device did not confirm the preset in time</source>
        <translation>设备未及时确认该预设</translation>
    </message>
    <message>
        <source>Waiting for a firmware file to be chosen</source>
        <translation>正在等待选择固件文件</translation>
    </message>
    <message>
        <source>Waiting for the device to restart into its updater</source>
        <translation>正在等待设备重启进入升级模式</translation>
    </message>
    <message>
        <source>Waiting for the device to answer</source>
        <translation>正在等待设备响应</translation>
    </message>
    <message>
        <source>The firmware transfer was cut off. The device will come back in its updater: choose the file and update again.</source>
        <translation>固件传输已中断。设备将以升级模式重新出现：请选择文件并再次更新。</translation>
    </message>
    <message>
        <source>Firmware updated: the device now runs %1</source>
        <translation>固件已更新：设备现在运行 %1</translation>
    </message>
    <message>
        <source>Drop one firmware .bin file here</source>
        <translation>请把一个固件 .bin 文件拖到这里</translation>
    </message>
    <message>
        <source>History</source>
        <translation>历史记录</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>撤销</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>What</source>
        <translation>内容</translation>
    </message>
    <message>
        <source>Items</source>
        <translation>项目数</translation>
    </message>
    <message>
        <source>No changes recorded yet</source>
        <translation>尚未记录任何更改</translation>
    </message>
    <message>
        <source>Undo success</source>
        <translation>撤销成功</translation>
    </message>
    <message>
        <source>Undo fail</source>
        <translation>撤销失败</translation>
    </message>
    <message>
        <source>The device changed since this operation:</source>
        <translation>此操作之后设备已被更改：</translation>
    </message>
    <message>
        <source>Put back what the operation replaced all the same?</source>
        <translation>仍要恢复此操作替换的内容吗？</translation>
    </message>
    <message>
        <source>What these slots held before is not known to this program:</source>
        <translation>本程序不知道这些槽位之前保存的内容：</translation>
    </message>
    <message>
        <source>Empty them?</source>
        <translation>要清空它们吗？</translation>
    </message>
    <message>
        <source>What the slot held before is not known to this program</source>
        <translation>本程序不知道该槽位之前保存的内容</translation>
    </message>
    <message>
        <source>Preset import</source>
        <translation>导入预设</translation>
    </message>
    <message>
        <source>Preset reset</source>
        <translation>重置预设</translation>
    </message>
    <message>
        <source>Preset rename</source>
        <translation>重命名预设</translation>
    </message>
    <message>
        <source>IR import</source>
        <translation>导入IR</translation>
    </message>
    <message>
        <source>IR rename</source>
        <translation>重命名IR</translation>
    </message>
    <message>
        <source>IR delete</source>
        <translation>删除IR</translation>
    </message>
    <message>
        <source>Clone import</source>
        <translation>导入克隆</translation>
    </message>
    <message>
        <source>Clone rename</source>
        <translation>重命名克隆</translation>
    </message>
    <message>
        <source>Clone delete</source>
        <translation>删除克隆</translation>
    </message>
    <message>
        <source>The history of changes was damaged and is kept aside as %1; a new history was started</source>
        <translation>更改历史记录已损坏，已另存为 %1；已开始新的历史记录</translation>
    </message>
    <message>
        <source>The history of changes cannot be opened (%1)</source>
        <translation>无法打开更改历史记录（%1）</translation>
    </message>
    <message>
        <source>The history of changes was written by a newer version of this program; changes are not recorded</source>
        <translation>更改历史记录由本程序的较新版本写入；更改将不会被记录</translation>
    </message>
    <message>
        <source>Open Preset File…</source>
        <translation>打开预设文件…</translation>
    </message>
    <message>
        <source>Waveform</source>
        <translation>波形</translation>
    </message>
    <message>
        <source>%1 samples, %2 ms</source>
        <translation>%1 个采样，%2 毫秒</translation>
    </message>
    <message>
        <source>Magnitude response</source>
        <translation>幅频响应</translation>
    </message>
    <message>
        <source>Frequency (Hz) against level (dB)</source>
        <translation>频率 (Hz) 与电平 (dB)</translation>
    </message>
    <message>
        <source>Unknown module %1</source>
        <translation>未知模块 %1</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>关</translation>
    </message>
    <message>
        <source>On</source>
        <translation>开</translation>
    </message>
    <message>
        <source>(no value)</source>
        <translation>（无数值）</translation>
    </message>
    <message>
        <source>%1 to %2, in steps of %3</source>
        <translation>%1 至 %2，步长 %3</translation>
    </message>
    <message>
        <source>(no name)</source>
        <translation>（无名称）</translation>
    </message>
    <message>
        <source>%1 · firmware %2 · volume %3 · %4 BPM</source>
        <translation>%1 · 固件 %2 · 音量 %3 · %4 BPM</translation>
    </message>
    <message>
        <source>This preset has no effect slots.</source>
        <translation>此预设没有效果槽位。</translation>
    </message>
    <message>
        <source>Slot %1: %2 (%3)</source>
        <translation>槽位 %1：%2（%3）</translation>
    </message>
    <message>
        <source>no parameters the catalogue knows</source>
        <translation>模块目录中没有它的参数</translation>
    </message>
    <message>
        <source>integer PCM</source>
        <translation>整数 PCM</translation>
    </message>
    <message>
        <source>floating point</source>
        <translation>浮点</translation>
    </message>
    <message>
        <source>format %1</source>
        <translation>格式 %1</translation>
    </message>
    <message>
        <source>IR preview: %1</source>
        <translation>IR 预览：%1</translation>
    </message>
    <message>
        <source>Tone model: %1</source>
        <translation>音色模型：%1</translation>
    </message>
    <message>
        <source>Format: %1, %2 Hz, %3 channel(s), %4-bit, %5 frames</source>
        <translation>格式：%1，%2 Hz，%3 声道，%4 位，%5 帧</translation>
    </message>
    <message>
        <source>Converted before import: %1</source>
        <translation>导入前将转换：%1</translation>
    </message>
    <message>
        <source>Sent as it is: 24-bit mono at 44100 Hz</source>
        <translation>按原样发送：24 位单声道 44100 Hz</translation>
    </message>
    <message>
        <source>Shown: the first %1 samples of the converted copy</source>
        <translation>显示：转换后副本的前 %1 个采样</translation>
    </message>
    <message>
        <source>Shown: the first %1 samples the device receives</source>
        <translation>显示：设备将收到的前 %1 个采样</translation>
    </message>
    <message>
        <source>Peak level: %1 dBFS</source>
        <translation>峰值电平：%1 dBFS</translation>
    </message>
    <message>
        <source>Architecture: %1</source>
        <translation>架构：%1</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>版本：%1</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>（无）</translation>
    </message>
    <message>
        <source>Sample rate: %1</source>
        <translation>采样率：%1</translation>
    </message>
    <message>
        <source>(not stated)</source>
        <translation>（未注明）</translation>
    </message>
    <message>
        <source>Weights: %1</source>
        <translation>权重数：%1</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Modeled by</source>
        <translation>建模者</translation>
    </message>
    <message>
        <source>Gear make</source>
        <translation>设备品牌</translation>
    </message>
    <message>
        <source>Gear model</source>
        <translation>设备型号</translation>
    </message>
    <message>
        <source>Gear type</source>
        <translation>设备类型</translation>
    </message>
    <message>
        <source>Tone type</source>
        <translation>音色类型</translation>
    </message>
    <message>
        <source>Loudness</source>
        <translation>响度</translation>
    </message>
    <message>
        <source>Input level</source>
        <translation>输入电平</translation>
    </message>
    <message>
        <source>The device did not send the preset</source>
        <translation>设备没有发送该预设</translation>
    </message>
    <message>
        <source>This preset cannot be shown</source>
        <translation>无法显示此预设</translation>
    </message>
    <message>
        <source>This preset file cannot be shown: %1</source>
        <translation>无法显示此预设文件：%1</translation>
    </message>
    <message>
        <source>%1-bit samples, the device takes 24-bit</source>
        <translation>%1 位采样，设备使用 24 位</translation>
    </message>
    <message>
        <source>%1 Hz, the device takes 44100 Hz</source>
        <translation>%1 Hz，设备使用 44100 Hz</translation>
    </message>
    <message>
        <source>%1 channels, mixed down to mono</source>
        <translation>%1 个声道，混合为单声道</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>详情</translation>
    </message>
    <message>
        <source>Uses a user IR</source>
        <translation>使用用户 IR</translation>
    </message>
    <message>
        <source>Uses a sound clone</source>
        <translation>使用声音克隆</translation>
    </message>
    <message>
        <source>User IR</source>
        <translation>用户 IR</translation>
    </message>
    <message>
        <source>Clone</source>
        <translation>克隆</translation>
    </message>
    <message>
        <source>This firmware does not offer file management: update the firmware first</source>
        <translation>此固件不支持文件管理：请先升级固件</translation>
    </message>
    <message>
        <source>%1 source files of IRs and clones could not be copied into the backup</source>
        <translation>%1 个 IR 和克隆的源文件未能复制到备份中</translation>
    </message>
    <message>
        <source>another program holds it locked</source>
        <translation>另一个程序锁定了它</translation>
    </message>
    <message>
        <source>it can only be read</source>
        <translation>它只能读取</translation>
    </message>
    <message>
        <source>a folder stands in its place</source>
        <translation>它的位置上是一个文件夹</translation>
    </message>
    <message>
        <source>it may not be read (permission denied)</source>
        <translation>无权读取它（权限被拒绝）</translation>
    </message>
    <message>
        <source>its folder cannot be written</source>
        <translation>它所在的文件夹无法写入</translation>
    </message>
    <message>
        <source>The history of changes %1 cannot be opened: %2</source>
        <translation>无法打开更改历史 %1：%2</translation>
    </message>
    <message>
        <source>This change was made but is not in the history of changes (%1: %2), so it cannot be undone: %3</source>
        <translation>此更改已完成，但未记入更改历史（%1：%2），因此无法撤销：%3</translation>
    </message>
    <message>
        <source>not in the history of changes: %1</source>
        <translation>未记入更改历史：%1</translation>
    </message>
    <message>
        <source>%1 is a factory preset: Reset of %2 will then return to what is put there, not to the factory sound.</source>
        <translation>%1 是出厂预设：之后重置 %2 将恢复为写入这里的内容，而不是出厂音色。</translation>
    </message>
    <message>
        <source>(stopped before it finished)</source>
        <translation>（未完成即中断）</translation>
    </message>
    <message>
        <source>Slot name</source>
        <translation>槽位名称</translation>
    </message>
    <message>
        <source>no file name given</source>
        <translation>未给出文件名</translation>
    </message>
    <message>
        <source>already exists; a new file never replaces anything there</source>
        <translation>已存在；新文件从不替换已有的内容</translation>
    </message>
    <message>
        <source>its folder does not exist</source>
        <translation>其所在文件夹不存在</translation>
    </message>
    <message>
        <source>The firmware file is damaged. </source>
        <translation>固件文件已损坏。</translation>
    </message>
    <message>
        <source>%1 is older than the %2 the device runs</source>
        <translation>%1 比设备正在运行的 %2 更旧</translation>
    </message>
    <message>
        <source>the device already runs %1</source>
        <translation>设备已在运行 %1</translation>
    </message>
    <message>
        <source>The device stays in its updater: switch it off and on again to start the firmware it has, or update it with a newer file.</source>
        <translation>设备仍处于升级模式：请关闭设备再重新打开以启动其现有固件，或用更新的固件文件升级。</translation>
    </message>
    <message>
        <source>%1 holds &quot;%2&quot;.</source>
        <translation>%1 中存有“%2”。</translation>
    </message>
    <message>
        <source>This program put it there, so Undo can bring it back.</source>
        <translation>它是由本程序导入的，因此可以撤销以恢复它。</translation>
    </message>
    <message>
        <source>Its content cannot be read back from the device: once it is replaced, Undo can only empty the slot.</source>
        <translation>其内容无法从设备读回：一旦被替换，撤销只能清空该位置。</translation>
    </message>
    <message>
        <source>Replace %1?</source>
        <translation>替换 %1？</translation>
    </message>
    <message>
        <source>Rename %1</source>
        <translation>重命名 %1</translation>
    </message>
    <message>
        <source>Rename Clone %1</source>
        <translation>重命名克隆 %1</translation>
    </message>
    <message>
        <source>Rename IR %1</source>
        <translation>重命名 IR %1</translation>
    </message>
    <message>
        <source>%1 of them are hidden by the search.</source>
        <translation>其中 %1 个被搜索隐藏。</translation>
    </message>
    <message>
        <source>Empty slot</source>
        <translation>空槽位</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>比较</translation>
    </message>
    <message>
        <source>Compare with File…</source>
        <translation>与文件比较…</translation>
    </message>
    <message>
        <source>Compare %1 with %2</source>
        <translation>比较 %1 与 %2</translation>
    </message>
    <message>
        <source>The two presets are the same</source>
        <translation>两个预设相同</translation>
    </message>
    <message>
        <source>This operation has been undone</source>
        <translation>此操作已撤销</translation>
    </message>
    <message>
        <source>Undone</source>
        <translation>已撤销</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>no device is connected</source>
        <translation>未连接设备</translation>
    </message>
    <message>
        <source>the history has no operation #%1</source>
        <translation>历史记录中没有操作 #%1</translation>
    </message>
    <message>
        <source>operation #%1 was made on &quot;%2&quot;, not on the connected &quot;%3&quot;</source>
        <translation>操作 #%1 是在“%2”上进行的，不是在当前连接的“%3”上</translation>
    </message>
    <message>
        <source>%1: its content before the operation was not read; it cannot be put back</source>
        <translation>%1：操作前的内容未被读取，无法恢复</translation>
    </message>
    <message>
        <source>the device did not send its presets; nothing was changed</source>
        <translation>设备未发送其预设；未做任何更改</translation>
    </message>
    <message>
        <source>%1: the device now holds %2, not what the operation left (%3)</source>
        <translation>%1：设备现在保存的是 %2，而不是该操作留下的内容（%3）</translation>
    </message>
    <message>
        <source>%1: the device now shows %2, not what the operation left (%3)</source>
        <translation>%1：设备现在显示 %2，而不是该操作留下的内容（%3）</translation>
    </message>
    <message>
        <source>%1: what it held before (%2) was not put there by this program; undo can only empty the slot</source>
        <translation>%1：之前的内容（%2）不是由本程序写入的；撤销只能清空该槽位</translation>
    </message>
    <message>
        <source>%1: what it held before (%2) was not put there by this program; it cannot be put back</source>
        <translation>%1：之前的内容（%2）不是由本程序写入的；无法恢复</translation>
    </message>
    <message>
        <source>the device changed since the operation; nothing was changed</source>
        <translation>自该操作以来设备已有更改；未做任何更改</translation>
    </message>
    <message>
        <source>emptying a slot whose earlier content is unknown needs a confirmation; nothing was changed</source>
        <translation>清空之前内容未知的槽位需要确认；未做任何更改</translation>
    </message>
    <message>
        <source>the device did not acknowledge the presets</source>
        <translation>设备未确认这些预设</translation>
    </message>
    <message>
        <source>%1: the device did not acknowledge the request</source>
        <translation>%1：设备未确认该请求</translation>
    </message>
    <message>
        <source>%1: cannot make a folder for the backup</source>
        <translation>%1：无法为备份创建文件夹</translation>
    </message>
    <message>
        <source>%1: no free name for %2</source>
        <translation>%1：没有可用于 %2 的名称</translation>
    </message>
    <message>
        <source>%1: cannot make the folder</source>
        <translation>%1：无法创建文件夹</translation>
    </message>
    <message>
        <source>the device lists no presets</source>
        <translation>设备没有列出任何预设</translation>
    </message>
    <message>
        <source>the device did not send every preset</source>
        <translation>设备未发送全部预设</translation>
    </message>
    <message>
        <source>%1: no such preset in this backup</source>
        <translation>%1：此备份中没有该预设</translation>
    </message>
    <message>
        <source>%1: %2 is not a preset of &quot;%3&quot;</source>
        <translation>%1：%2 不是“%3”的预设</translation>
    </message>
    <message>
        <source>the device did not send its presets; nothing was sent</source>
        <translation>设备未发送其预设；未发送任何内容</translation>
    </message>
    <message>
        <source>%1: not a backup folder or its %2</source>
        <translation>%1：不是备份文件夹，也不是其 %2</translation>
    </message>
    <message>
        <source>%1: a backup of &quot;%2&quot; cannot go into &quot;%3&quot;</source>
        <translation>%1：“%2”的备份不能恢复到“%3”</translation>
    </message>
    <message>
        <source>%1: its sha256 is not the one in the manifest (the file changed after the backup)</source>
        <translation>%1：其 sha256 与清单中的不一致（文件在备份后被更改）</translation>
    </message>
    <message>
        <source>a symbolic link; a backup holds its own files, not links to others</source>
        <translation>是符号链接；备份只保存自己的文件，不保存指向其他文件的链接</translation>
    </message>
    <message>
        <source>%1: the backup holds no source file for this IR slot</source>
        <translation>%1：备份中没有此 IR 位置的源文件</translation>
    </message>
    <message>
        <source>%1: the backup holds no source file for this clone slot</source>
        <translation>%1：备份中没有此克隆位置的源文件</translation>
    </message>
    <message>
        <source>Sending IRs and clones</source>
        <translation>正在发送 IR 和克隆</translation>
    </message>
    <message>
        <source>another import is running</source>
        <translation>另一个导入正在进行</translation>
    </message>
    <message>
        <source>IR slot %1</source>
        <translation>IR 位置 %1</translation>
    </message>
    <message>
        <source>Clone slot %1</source>
        <translation>克隆位置 %1</translation>
    </message>
    <message>
        <source>%1: %2 on the device, %3 in the backup</source>
        <translation>%1：设备上为 %2，备份中为 %3</translation>
    </message>
    <message>
        <source>the backup holds no source file for it</source>
        <translation>备份中没有它的源文件</translation>
    </message>
    <message>
        <source>not ticked</source>
        <translation>未勾选</translation>
    </message>
    <message>
        <source>%1 IR and clone slots differ and are ticked: the backup holds their files</source>
        <translation>%1 个 IR 和克隆位置与设备不同，已勾选：备份中有它们的文件</translation>
    </message>
    <message>
        <source>The device has not said which firmware it runs yet: try again in a moment</source>
        <translation>设备尚未告知其运行的固件版本：请稍后再试</translation>
    </message>
    <message>
        <source>%1: the stopped operation did not change it; left as it is</source>
        <translation>%1：中断的操作未改变它；保持原样</translation>
    </message>
    <message>
        <source>%1: the device now holds %2, and what the stopped operation left there is not known</source>
        <translation>%1：设备上现在是 %2，中断的操作在此留下了什么未知</translation>
    </message>
    <message>
        <source>this device has no such slot</source>
        <translation>此设备没有这个位置</translation>
    </message>
    <message>
        <source>Copyright © Brevane Audio. All rights reserved.</source>
        <translation>版权所有 © Brevane Audio。保留所有权利。</translation>
    </message>
</context>
</TS>
