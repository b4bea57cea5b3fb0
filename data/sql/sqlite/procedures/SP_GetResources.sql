-- Live resources: all of them for "*", otherwise those in the list (an empty list gives none).
WITH RECURSIVE
"Split" ("Rest", "Item") AS (
    SELECT CASE WHEN :ResourceIDs = '*' THEN '' ELSE coalesce(:ResourceIDs, '') || ',' END, NULL
    UNION ALL
    SELECT substr("Rest", instr("Rest", ',') + 1), trim(substr("Rest", 1, instr("Rest", ',') - 1))
    FROM "Split" WHERE "Rest" <> ''
),
"Ids" ("ID") AS (SELECT CAST("Item" AS INTEGER) FROM "Split" WHERE "Item" <> '')
SELECT r.* FROM "VW_ResourcesTable" r
WHERE coalesce(:ResourceIDs, '') = '*' OR r."ID" IN "Ids"
