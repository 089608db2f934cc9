import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Dialogs 1.3

// Two text parameters of the frei0r.rgbcurves service: "preset", the path of a JSON preset or
// .acv curve file, and "set", NAME:VALUE items separated by ";" applied after the preset.
// ("NAME:VALUE" rather than "NAME=VALUE": melt reads a property holding "=" as keyframes.)
Item {
    id: root
    width: 400
    height: 120

    function localPath(url) {
        var text = url.toString()
        if (text.indexOf("file://") === 0)
            text = decodeURIComponent(text.substring(7))
        return text
    }

    Component.onCompleted: {
        if (filter.isNew) {
            filter.set("preset", "")
            filter.set("set", "")
        }
        presetField.text = filter.get("preset")
        setField.text = filter.get("set")
    }

    FileDialog {
        id: presetDialog
        title: qsTr("Open a preset or curve file")
        selectMultiple: false
        nameFilters: [qsTr("Presets and curve files (*.json *.acv)"), qsTr("All files (*)")]
        onAccepted: {
            presetField.text = root.localPath(presetDialog.fileUrl)
            filter.set("preset", presetField.text)
        }
    }

    Column {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        Row {
            spacing: 8
            width: parent.width
            Label {
                id: presetLabel
                width: 70
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Preset")
            }
            TextField {
                id: presetField
                objectName: "presetField"
                width: parent.width - presetLabel.width - openButton.width - 2 * parent.spacing
                selectByMouse: true
                placeholderText: qsTr("JSON preset or .acv file")
                onEditingFinished: filter.set("preset", text)
            }
            Button {
                id: openButton
                text: qsTr("Open...")
                onClicked: presetDialog.open()
            }
        }

        Row {
            spacing: 8
            width: parent.width
            Label {
                id: setLabel
                width: 70
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Settings")
            }
            TextField {
                id: setField
                objectName: "setField"
                width: parent.width - setLabel.width - parent.spacing
                selectByMouse: true
                placeholderText: qsTr("NAME:VALUE;NAME:VALUE")
                onEditingFinished: filter.set("set", text)
            }
        }
    }
}
