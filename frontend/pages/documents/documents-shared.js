// What the two tabs of the documents page share: the page's state, the kinds
// of record a document may refer to, and how a document's file and reference
// are shown.

export const REF_TYPES = [
  { value: "delivery_control_issues", labelKey: "documents-ref-type-nc", prefix: "NC" },
  { value: "lots", labelKey: "documents-ref-type-lot", prefix: "Lotto" },
  { value: "temperature_incidents", labelKey: "documents-ref-type-incident", prefix: "Anomalia" },
];

export function refType(value) {
  return REF_TYPES.find((type) => type.value === value);
}

// Records a document may refer to that the form does not offer (set over
// the LAN), by the key of their name.
const OTHER_TABLE_KEYS = {
  delivery_documents: "documents-ref-delivery-documents",
  companies: "documents-ref-companies",
  foods: "documents-ref-foods",
};

function kindName(table) {
  const type = refType(table);
  if (type) return type.prefix;
  return OTHER_TABLE_KEYS[table] ? window.t(OTHER_TABLE_KEYS[table]) : table;
}

// The label of a document's reference, as the back end labels it in a
// window of the archive: the kind and the record's name; a record that is
// gone has no label and shows as "#" and its id.
export function referenceLabel(document) {
  const table = document.reference_table;
  const id = document.reference_id;
  if (!table || id === null || id === undefined || Number(id) === 0) return "";
  const label = document.reference_label;
  return label === null || label === undefined ? `${kindName(table)} #${id}` : `${kindName(table)}: ${label}`;
}

// The last name of a path; "\" and "/" both separate.
export function lastPathComponent(path) {
  const parts = String(path).split(/[\\/]/);
  return parts[parts.length - 1];
}

// The path shown for a document: the path, followed by the file name only
// when the path does not already end in it.
export function buildFullPath(path, name) {
  if (!name) return path || "";
  if (!path) return name;
  const trimmedPath = path.replace(/[\\/]+$/, "");
  return lastPathComponent(trimmedPath) === name ? trimmedPath : `${trimmedPath}\\${name}`;
}

// The page's state, new for each opening.
export function newDocumentsState() {
  return {
    categories: [],
    // The archive's WindowedList, made when the page starts.
    documents: null,
    // The reference choice's Suggestions, made when the page starts, and an
    // edited document's stored reference: { table, id, text }.
    refSuggestions: null,
    keptReference: null,
    logged_user: null,
    editCategoryId: 0,
    editDocumentId: 0,
    selectedFilePath: "",
    selectedFileName: "",
  };
}
