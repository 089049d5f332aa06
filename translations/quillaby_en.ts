<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>ContactGroupCard</name>
    <message numerus="yes">
        <source>Merge %n contact(s)</source>
        <translation>
            <numerusform>Merge %n contact</numerusform>
            <numerusform>Merge %n contacts</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ContactsView</name>
    <message numerus="yes">
        <source>%n groups have different names and must be merged one by one.</source>
        <translation>
            <numerusform>%n group has different names and must be merged on its own.</numerusform>
            <numerusform>%n groups have different names and must be merged one by one.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n group(s) found</source>
        <translation>
            <numerusform>%n group found</numerusform>
            <numerusform>%n groups found</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Merge %n group(s)?</source>
        <translation>
            <numerusform>Merge %n group?</numerusform>
            <numerusform>Merge %n groups?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FoldersView</name>
    <message numerus="yes">
        <source>%n file(s) checked.</source>
        <translation>
            <numerusform>%n file checked.</numerusform>
            <numerusform>%n files checked.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ReviewView</name>
    <message numerus="yes">
        <source>Move %n item(s) to the Trash?</source>
        <translation>
            <numerusform>Move %n item to the Trash?</numerusform>
            <numerusform>Move %n items to the Trash?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Delete %n item(s)?</source>
        <translation>
            <numerusform>Delete %n item?</numerusform>
            <numerusform>Delete %n items?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quillaby::AppModel</name>
    <message numerus="yes">
        <source>Saved measurements that could not be read: %n. Those photos are measured again at the next scan.</source>
        <translation>
            <numerusform>Saved measurements that could not be read: %n. That photo is measured again at the next scan.</numerusform>
            <numerusform>Saved measurements that could not be read: %n. Those photos are measured again at the next scan.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quillaby::CategoryListModel</name>
    <message numerus="yes">
        <source>%n group(s), %1 to clear</source>
        <translation>
            <numerusform>%n group, %1 to clear</numerusform>
            <numerusform>%n groups, %1 to clear</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n video(s)</source>
        <translation>
            <numerusform>%n video</numerusform>
            <numerusform>%n videos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n photo(s)</source>
        <translation>
            <numerusform>%n photo</numerusform>
            <numerusform>%n photos</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quillaby::ContactsModel</name>
    <message numerus="yes">
        <source>%n group(s) could not be merged: %1. The contacts were left as they were.</source>
        <translation>
            <numerusform>%n group could not be merged: %1. The contacts were left as they were.</numerusform>
            <numerusform>%n groups could not be merged: %1. The contacts were left as they were.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n group(s) could not be merged. The contacts were left as they were.</source>
        <translation>
            <numerusform>%n group could not be merged. The contacts were left as they were.</numerusform>
            <numerusform>%n groups could not be merged. The contacts were left as they were.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Merged. %n duplicate contact(s) combined into the one kept.</source>
        <translation>
            <numerusform>Merged. %n duplicate contact was combined into the one kept.</numerusform>
            <numerusform>Merged. %n duplicate contacts were combined into the one kept.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n note(s) about the address book</source>
        <translation>
            <numerusform>%n note about the address book</numerusform>
            <numerusform>%n notes about the address book</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n group(s) merged.</source>
        <translation>
            <numerusform>%n group merged.</numerusform>
            <numerusform>%n groups merged.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n duplicate contact(s) combined into the ones kept.</source>
        <translation>
            <numerusform>%n duplicate contact was combined into the ones kept.</numerusform>
            <numerusform>%n duplicate contacts were combined into the ones kept.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n other group(s) could not be merged and stay as they were.</source>
        <translation>
            <numerusform>%n other group could not be merged and stays as it was.</numerusform>
            <numerusform>%n other groups could not be merged and stay as they were.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n other group(s) could not be merged and stay as they were: %1.</source>
        <translation>
            <numerusform>%n other group could not be merged and stays as it was: %1.</numerusform>
            <numerusform>%n other groups could not be merged and stay as they were: %1.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quillaby::FolderModel</name>
    <message numerus="yes">
        <source>%n file(s) could not be moved to the Trash (they may be locked or read-only).</source>
        <translation>
            <numerusform>%n file could not be moved to the Trash (they may be locked or read-only).</numerusform>
            <numerusform>%n files could not be moved to the Trash (they may be locked or read-only).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) moved to the Trash. This frees no space: the same files have other names that stay.</source>
        <translation>
            <numerusform>%n file was moved to the Trash. This frees no space: the same file has other names that stay.</numerusform>
            <numerusform>%n files were moved to the Trash. This frees no space: the same files have other names that stay.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) moved to the Trash. Emptying the Trash frees %1; until then you can put them back.</source>
        <translation>
            <numerusform>%n file was moved to the Trash. Emptying the Trash frees %1; until then you can put it back.</numerusform>
            <numerusform>%n files were moved to the Trash. Emptying the Trash frees %1; until then you can put them back.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quillaby::KeptApartModel</name>
    <message numerus="yes">
        <source>Kept apart: %n group(s)</source>
        <translation>
            <numerusform>Kept apart: %n group</numerusform>
            <numerusform>Kept apart: %n groups</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quillaby::ReviewGroupModel</name>
    <message numerus="yes">
        <source>Group %1 · %n copies</source>
        <translation>
            <numerusform>Group %1 · %n copy</numerusform>
            <numerusform>Group %1 · %n copies</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Group %1 · %n items</source>
        <translation>
            <numerusform>Group %1 · %n item</numerusform>
            <numerusform>Group %1 · %n items</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quillaby::ReviewItemModel</name>
    <message numerus="yes">
        <source>%n name(s)</source>
        <translation>
            <numerusform>%n name</numerusform>
            <numerusform>%n names</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quillaby::SwipeSession</name>
    <message numerus="yes">
        <source>%n marked to delete (%1).</source>
        <translation>
            <numerusform>%n marked to delete (%1).</numerusform>
            <numerusform>%n marked to delete (%1).</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>quillaby::TrashHistory</name>
    <message numerus="yes">
        <source>%n item(s) moved to the Trash</source>
        <translation>
            <numerusform>%n item moved to the Trash</numerusform>
            <numerusform>%n items moved to the Trash</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) put back.</source>
        <translation>
            <numerusform>%n item put back.</numerusform>
            <numerusform>%n items put back.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) no longer in the Trash (it may have been emptied).</source>
        <translation>
            <numerusform>%n file is no longer in the Trash (it may have been emptied).</numerusform>
            <numerusform>%n files are no longer in the Trash (it may have been emptied).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n photo(s) or video(s)</source>
        <translation>
            <numerusform>%n photo or video</numerusform>
            <numerusform>%n photos and videos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s)</source>
        <translation>
            <numerusform>%n file</numerusform>
            <numerusform>%n files</numerusform>
        </translation>
    </message>
</context>
</TS>
