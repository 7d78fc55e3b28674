local function build(n)
    local parts = {}
    for i = 1, n do
        parts[#parts + 1] = tostring(i) .. ","
    end
    return #table.concat(parts)
end
print(build(1000000))
